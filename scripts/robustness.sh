#!/bin/sh
# Runs the randomized report runs at length: robustness.sh [cases] [first seed].
# The cases are split over the suite's 20 shards, run one after another; a failing
# case prints its seed, and "robustness.sh 1 <seed>" replays it alone.
# Counts and seeds are whole numbers (cases 1 to 4294967295, seeds from 0, the last
# case's seed at most 4294967295); anything else is refused before anything is built.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
usage="usage: scripts/robustness.sh [cases] [first seed]"
[ $# -le 2 ] || { say "robustness: too many arguments"; say "$usage"; exit 2; }
# whole NAME VALUE LOW HIGH: VALUE as a number without leading zeros, when it is a whole
# number from LOW to HIGH; else the reason and the usage, and the script ends with 2.
whole() {
  case "$2" in
    '' | *[!0-9]*) say "robustness: the $1 must be a whole number, not \"$2\""; say "$usage"; exit 2 ;;
  esac
  digits=$(printf '%s' "$2" | sed 's/^0*//')
  digits=${digits:-0}
  if [ ${#digits} -gt 10 ] || [ "$digits" -lt "$3" ] || [ "$digits" -gt "$4" ]; then
    say "robustness: the $1 must be from $3 to $4, not $2"
    say "$usage"
    exit 2
  fi
  printf '%s' "$digits"
}
cases=$(whole "number of cases" "${1:-${VELMORA_ROBUSTNESS_CASES:-20000}}" 1 4294967295)
seed=$(whole "first seed" "${2:-${VELMORA_ROBUSTNESS_SEED:-1}}" 0 $((4294967296 - cases)))
say "robustness: setting up and building"
sh scripts/setup.sh
stop_wine_server_at_exit build
cmake --build --preset mingw >&2
start=$(date +%s)
VELMORA_ROBUSTNESS_CASES="$cases" VELMORA_ROBUSTNESS_SEED="$seed" \
    build/wine-run.sh build/bin/velmora_system_tests.exe --gtest_filter='Shards/Robustness.*' --gtest_brief=1
echo "robustness: $cases cases from seed $seed in $(( $(date +%s) - start )) s"
