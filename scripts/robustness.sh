#!/bin/sh
# Runs the randomized report runs at length: robustness.sh [cases] [first seed].
# The cases are split over the suite's 20 shards, run one after another; a failing
# case prints its seed, and "robustness.sh 1 <seed>" replays it alone.
set -eu
cd "$(dirname "$0")/.."
cases="${1:-${VELMORA_ROBUSTNESS_CASES:-20000}}"
seed="${2:-${VELMORA_ROBUSTNESS_SEED:-1}}"
. scripts/common.sh
say "robustness: setting up and building"
sh scripts/setup.sh
stop_wine_server_at_exit build
cmake --build --preset mingw >&2
start=$(date +%s)
VELMORA_ROBUSTNESS_CASES="$cases" VELMORA_ROBUSTNESS_SEED="$seed" \
    build/wine-run.sh build/bin/velmora_system_tests.exe --gtest_filter='Shards/Robustness.*' --gtest_brief=1
echo "robustness: $cases cases from seed $seed in $(( $(date +%s) - start )) s"
