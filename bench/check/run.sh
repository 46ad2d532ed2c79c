#!/bin/sh
# The benchmark of velmora-check over 12 deliveries with 1,000,000 sales lines, built
# and run natively (not a test). Installs what is missing first.
#   sh bench/check/run.sh [RUNS]
set -eu
cd "$(dirname "$0")/../.."
sh scripts/setup.sh native
if ! log=$(cmake --build build-native --target velmora-check velmora_check_bench 2>&1); then
  printf '%s\n' "$log" >&2
  exit 2
fi
# A memory-backed folder where there is one, so that the disk does not set the pace.
folder=/dev/shm/velmora_check_bench
[ -d /dev/shm ] || folder=${TMPDIR:-/tmp}/velmora_check_bench
exec build-native/bin/velmora_check_bench build-native/bin/velmora-check "$folder" "${1:-5}"
