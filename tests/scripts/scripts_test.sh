#!/bin/sh
# The scripts as a user types them:
#   sh tests/scripts/scripts_test.sh hostsim BUILD_DIR     scripts/hostsim under a Polish
#       locale that the machine may lack, from a folder with Polish letters and spaces,
#       with relative paths: the session plays, and every path is named as typed; a
#       session whose host process ends exits with the host's code
#   sh tests/scripts/scripts_test.sh robustness BUILD_DIR  scripts/robustness.sh refuses
#       counts and seeds that are not whole numbers in range, before it builds anything
# scripts/hostsim works in the source tree's build/: for another build tree the first
# one exits 77 (skipped), with the reason printed. Everything it made is removed.
set -eu
kind=$1
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$2" && pwd)
fail() {
  printf 'FAILED: %s\n' "$*"
  exit 1
}
case "$kind" in
  hostsim)
    [ "$build" = "$top/build" ] || { echo "skipped: scripts/hostsim plays in $top/build, not $build"; exit 77; }
    # The test run's Wine server is left to whoever started it, and its build tree is
    # not built again while its tests run.
    VELMORA_WINE_STOPPED_AT_EXIT=":$build/wineprefix"
    VELMORA_HOSTSIM_PREBUILT=1
    export VELMORA_WINE_STOPPED_AT_EXIT VELMORA_HOSTSIM_PREBUILT
    work=$(mktemp -d "$build/scripts-test.XXXXXX")
    trap 'rm -rf "$work"' EXIT INT TERM
    folder="$work/wd ą ł"
    mkdir -p "$folder/dane ż"
    cp "$top/examples/shop/host_data.json" "$folder/dane ż/host data.json"
    cat >"$folder/sc ą.json" <<'JSON'
{"hostData": "dane ż/host data.json",
 "options": {"dateFrom": "01102026", "dateTo": "31102026", "warehouses": [1, 2], "groups": [1, 2, 3]},
 "runs": [{"dialog": ["close 20481"]}]}
JSON
    cd "$folder"
    status=0
    out=$(env -u LC_ALL -u LC_CTYPE LANG=pl_PL.UTF-8 sh "$top/scripts/hostsim" run "sc ą.json" --workdir "out ś" 2>&1) ||
      status=$?
    printf '%s\n' "$out"
    [ "$status" -eq 0 ] || fail "scripts/hostsim ended with $status"
    printf '%s\n' "$out" | grep -qxF "scenario sc ą.json, host data dane ż/host data.json, working folder out ś" ||
      fail "the paths are not named as typed"
    [ -f "out ś/VELMORA/SALES.TXT" ] || fail "no SALES.TXT in the folder named as typed"
    [ "$(ls)" = "$(printf 'dane ż\nout ś\nsc ą.json')" ] || fail "other folders made: $(ls)"
    # A run that ends the host's process: the script passes on the host's exit code,
    # whose low byte the shell sees, with the transcript up to the run.
    sed 's/"runs": \[{/"runs": [{"fail": [{"at": "end", "call": 1, "when": "before"}], /' "sc ą.json" >"end ą.json"
    status=0
    out=$(sh "$top/scripts/hostsim" run "end ą.json" --workdir "out ś" 2>&1) || status=$?
    printf '%s\n' "$out"
    [ "$status" -eq 13 ] || fail "scripts/hostsim ended with $status after the host's process ended, not 13"
    printf '%s\n' "$out" | tail -1 | grep -qF "host: will end its process at host call 1 of this run" ||
      fail "the transcript does not end with the end of the host's process"
    ;;
  robustness)
    for arguments in abc -5 0 4294967296 "1 x" "1 -1" "2 4294967295" "1 2 3"; do
      status=0
      # shellcheck disable=SC2086 # the arguments are split on purpose
      out=$(sh "$top/scripts/robustness.sh" $arguments 2>&1) || status=$?
      [ "$status" -eq 2 ] || fail "robustness.sh $arguments ended with $status: $out"
      printf '%s\n' "$out" | grep -q '^usage: scripts/robustness.sh' || fail "robustness.sh $arguments: no usage: $out"
      case "$out" in
        *"setting up"*) fail "robustness.sh $arguments went on to build: $out" ;;
      esac
      printf 'refused: robustness.sh %s: %s\n' "$arguments" "$(printf '%s\n' "$out" | head -1)"
    done
    ;;
  *)
    echo "usage: sh tests/scripts/scripts_test.sh hostsim|robustness BUILD_DIR" >&2
    exit 2
    ;;
esac
