#!/bin/sh
# Installs what the build and the tests need on Debian 12 (run as root), then
# configures the build tree. Safe to run again: it installs only what is missing.
#   sh scripts/setup.sh          the cross build (build/) and everything it runs
#   sh scripts/setup.sh native   only the native build of velmora-check (build-native/)
#   sh scripts/setup.sh desk     only the native build of velmora-desk (build-desk/) and
#                                what its tests use: SQLite, PostgreSQL, headless Chromium
set -eu
cd "$(dirname "$0")/.."

native_packages="cmake ninja-build g++ libgtest-dev"
desk_packages="libsqlite3-dev sqlite3 libpq-dev postgresql chromium python3"
if [ "${1:-}" = native ]; then
  packages=$native_packages
elif [ "${1:-}" = desk ]; then
  packages="$native_packages $desk_packages"
else
  packages="$native_packages $desk_packages g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
wine wine32:i386 googletest nlohmann-json3-dev clang-format shellcheck gcovr valgrind"
fi

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "setup: installing$missing" >&2
  if [ "$(id -u)" -ne 0 ]; then echo "setup: packages are missing; run as root" >&2; exit 1; fi
  if [ "${1:-}" != native ] && [ "${1:-}" != desk ]; then
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

if [ ! -f build-native/CMakeCache.txt ]; then
  echo "setup: configuring build-native/ (velmora-check, natively)" >&2
  cmake -S tools/check --preset native >/dev/null
fi
if [ "${1:-}" != native ] && [ ! -f build-desk/CMakeCache.txt ]; then
  echo "setup: configuring build-desk/ (velmora-desk, natively)" >&2
  cmake -S tools/desk -B build-desk -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if [ "${1:-}" != native ] && [ "${1:-}" != desk ] && [ ! -f build/CMakeCache.txt ]; then
  echo "setup: configuring build/ (the first time it builds GoogleTest for Windows, about half a minute)" >&2
  cmake --preset mingw >/dev/null
fi
