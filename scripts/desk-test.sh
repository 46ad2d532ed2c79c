#!/bin/sh
# velmora-desk's tests: built natively into build-desk/, run against SQLite and
# against a throwaway PostgreSQL cluster made for them (scripts/desk-postgres.sh),
# which is stopped and removed on every way out.
#   sh scripts/desk-test.sh [CTEST ARGUMENTS...]
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
sh scripts/setup.sh desk
cmake --build build-desk -j8
. scripts/desk-postgres.sh
start_desk_cluster
say "desk-test: velmora-desk's tests on SQLite and on PostgreSQL (a throwaway cluster in $desk_cluster)"
VELMORA_DESK_PG=$desk_cluster_url ctest --test-dir build-desk --output-on-failure -j8 "$@"
