#!/bin/sh
# The release package of the checked-out commit (HEAD), built from the commit's files
# alone in a folder of its own, with the same toolchain and without tests:
#   dist/velmora-VERSION/      velmora.dll, velmora.dll.debug, velmora-check.exe, the
#                              guides, SHA256SUMS
#   dist/velmora-VERSION.zip   the same folder, zipped the same way on every machine
# Then the released velmora.dll is checked: the DLL image test, and the sample shop's
# session played against it, its files compared with those of the tested build.
#
#   sh scripts/release.sh            build, package, check
#   sh scripts/release.sh --verify   build the commit twice, in two folders one after
#                                    the other, and compare the two packages byte for byte
#
# Installs what is missing first. Uncommitted changes are not part of a release.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
mode=${1:-}
case "$mode" in
  "" | --verify) ;;
  *) echo "usage: sh scripts/release.sh [--verify]" >&2; exit 2 ;;
esac
jobs=${VELMORA_JOBS:-6}
. scripts/common.sh

say "release: setting up, then building commit $(git rev-parse --short HEAD) in a folder of its own"
sh scripts/setup.sh
stop_wine_server_at_exit build

commit=$(git rev-parse HEAD)
# The commit's time: the DLL's timestamp and the date of every zip entry.
epoch=$(git log -1 --format=%ct "$commit")
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release: uncommitted changes are left out; building commit $commit as it stands" >&2
fi

# built DIR FILE: where the build in DIR put FILE.
built() {
  found=$(find "$1/src/build" -name "$2" -type f ! -path '*/CMakeFiles/*' | head -n 1)
  [ -n "$found" ] || { echo "release: the build in $1 made no $2" >&2; exit 1; }
  printf '%s' "$found"
}

# build_package DIR: the commit's files into DIR/src, built in DIR/src/build, packaged
# into DIR/package. Sets $version and $name.
build_package() {
  dir=$1
  rm -rf "$dir"
  mkdir -p "$dir/src" "$dir/package"
  git archive --format=tar "$commit" | tar -x -C "$dir/src"
  say "release: building $dir (about half a minute)"
  (cd "$dir/src" && cmake --preset mingw -DBUILD_TESTING=OFF -DVELMORA_SOURCE_DATE_EPOCH="$epoch" >/dev/null &&
    cmake --build --preset mingw -j"$jobs" >/dev/null)
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/src/build/CMakeCache.txt")
  name="velmora-$version"
  stage="$dir/package/$name"
  mkdir -p "$stage"
  cp "$(built "$dir" velmora.dll)" "$(built "$dir" velmora.dll.debug)" "$stage/"
  cp "$(built "$dir" velmora-check.exe)" "$stage/"
  # The checker without its debug information, dated like the DLL.
  i686-w64-mingw32-objcopy --strip-all "$stage/velmora-check.exe"
  python3 "$dir/src/tools/release/pe_stamp.py" --timestamp "$epoch" "$stage/velmora-check.exe"
  python3 "$dir/src/tools/release/package.py" windows-text "$dir/src/docs/shop-guide.txt" "$stage/CZYTAJ.TXT" "$version"
  cp "$dir/src/docs/file-format.md" "$stage/file-format.md"
  (cd "$stage" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum >SHA256SUMS)
  find "$stage" -exec touch -d "@$epoch" {} +
  python3 "$dir/src/tools/release/package.py" zip "$stage" "$dir/package/$name.zip" "$epoch"
}

# check_package DIR: the released DLL of the build in DIR through the DLL image test
# of the tested build (build/), and the sample shop's session played with it beside
# that build's host program: it must leave the same files as the tested build's DLL.
check_package() {
  dir=$1
  dll="$dir/package/$name/velmora.dll"
  # The version resource as the toolchain's own resource reader sees it.
  i686-w64-mingw32-windres -i "$dll" -O rc | grep -q "VALUE \"FileVersion\", \"$version\"" ||
    { echo "release: windres reads no file version $version from the released DLL" >&2; exit 1; }
  cmake --build --preset mingw -j"$jobs" --target velmora_release_tests >/dev/null
  say_before_new_wine_prefix build release
  build/wine-run.sh --init
  VELMORA_DLL_UNDER_TEST=$(winpath "$dll") VELMORA_DLL_TIMESTAMP=$epoch \
    build/wine-run.sh build/bin/velmora_release_tests.exe --gtest_filter='DllImage.*' --gtest_brief=1 >"$dir/image-test.log" ||
    { cat "$dir/image-test.log" >&2; echo "release: the released DLL fails the image test" >&2; exit 1; }
  session="$dir/session"
  rm -rf "$session"
  mkdir -p "$session/bin"
  cp "$(built "$dir" hostsim.exe)" "$(built "$dir" TARNOK.DLL)" "$dll" "$dll.debug" "$session/bin/"
  (cd "$session/bin" && "$top/build/wine-run.sh" hostsim.exe run "$(winpath "$top/examples/shop/scenario.json")" \
    --workdir "$(winpath "$top/$session/released")" >"$top/$session/released.log") ||
    { echo "release: the sample shop's session failed with the released DLL (see $session)" >&2; exit 1; }
  sh scripts/hostsim run examples/shop/scenario.json --workdir "$session/tested" >"$session/tested.log"
  for f in VELMORA/SALES.TXT VELMORA/INVENTORY.TXT Velmora.dat; do
    cmp -s "$session/released/$f" "$session/tested/$f" ||
      { echo "release: the released DLL wrote another $f than the tested build (see $session)" >&2; exit 1; }
  done
  # The packaged checker finds the session's files undamaged.
  checker="$dir/package/$name/velmora-check.exe"
  build/wine-run.sh "$checker" "$(winpath "$session/released")" >"$session/check.log" ||
    { echo "release: the packaged checker finds the sample shop's files damaged (see $session)" >&2; exit 1; }
  echo "release: the released velmora.dll passes the image test and plays the sample shop's session;" \
    "the packaged checker finds its files undamaged"
}

# What a release is known by: the DLL's size and SHA-256.
describe() {
  dll="$1/velmora.dll"
  echo "velmora.dll: $(wc -c <"$dll") bytes, SHA-256 $(sha256sum "$dll" | cut -d' ' -f1)"
}

if [ "$mode" = --verify ]; then
  build_package build-release/verify-1
  first=build-release/verify-1/package
  build_package build-release/verify-2/another-depth
  second=build-release/verify-2/another-depth/package
  if ! diff -r "$first" "$second" >/dev/null; then
    echo "release --verify: two builds of $commit differ:" >&2
    diff -r "$first" "$second" >&2 || true
    exit 1
  fi
  echo "release --verify: two builds of $commit in two folders are identical"
  check_package build-release/verify-1
  describe "$first/$name"
  exit 0
fi

build_package build-release/release
check_package build-release/release
rm -rf "dist/$name" "dist/$name.zip"
mkdir -p dist
cp -a "build-release/release/package/$name" "build-release/release/package/$name.zip" dist/
echo "release: dist/$name/ and dist/$name.zip (commit $commit)"
(cd "dist/$name" && cat SHA256SUMS)
describe "dist/$name"
