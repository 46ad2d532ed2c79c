#!/bin/sh
# The benchmark of velmora-desk (not a test), built and run natively: one shop's year
# of 1,000,000 sales lines loaded into SQLite against the sqlite3 shell's .import of
# the same rows, and into PostgreSQL against COPY FROM of them (a throwaway cluster of
# its own, stopped on every way out); then 200 shops × 12 months loaded again unchanged.
#   sh bench/desk/run.sh [PAIRS]
set -eu
cd "$(dirname "$0")/../.."
. scripts/common.sh
sh scripts/setup.sh desk
if ! log=$(cmake --build build-desk --target velmora-desk velmora_desk_bench 2>&1); then
  printf '%s\n' "$log" >&2
  exit 2
fi
. scripts/desk-postgres.sh
start_desk_cluster
# A memory-backed folder where there is one, so that the disk does not set the pace.
folder=/dev/shm/velmora_desk_bench
[ -d /dev/shm ] || folder=${TMPDIR:-/tmp}/velmora_desk_bench
lscpu | grep -E '^(Model name|CPU\(s\)|Thread|Core|Socket)' || true
build-desk/bin/velmora_desk_bench build-desk/bin/velmora-desk "$(command -v sqlite3)" \
  "$(command -v psql)" "$folder" "${1:-5}" "$desk_cluster_url"
