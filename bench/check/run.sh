#!/bin/sh
# The benchmark of velmora-check (not a test), built and run natively: one shop's
# year (12 deliveries, 1,000,000 sales lines) against a mawk scan of the same files in
# processor time, and a tree of 32 shops with the default jobs against --jobs 1 in
# wall time. Installs what is missing first (mawk included).
#   sh bench/check/run.sh [PAIRS]
set -eu
cd "$(dirname "$0")/../.."
sh scripts/setup.sh native
if ! command -v mawk >/dev/null 2>&1; then
  echo "bench: installing mawk" >&2
  if [ "$(id -u)" -ne 0 ]; then echo "bench: mawk is missing; run as root" >&2; exit 1; fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mawk >/dev/null
fi
if ! log=$(cmake --build build-native --target velmora-check velmora_check_bench 2>&1); then
  printf '%s\n' "$log" >&2
  exit 2
fi
# A memory-backed folder where there is one, so that the disk does not set the pace.
folder=/dev/shm/velmora_check_bench
[ -d /dev/shm ] || folder=${TMPDIR:-/tmp}/velmora_check_bench
lscpu | grep -E '^(Model name|CPU\(s\)|Thread|Core|Socket)' || true
exec build-native/bin/velmora_check_bench build-native/bin/velmora-check "$(command -v mawk)" "$folder" "${1:-9}"
