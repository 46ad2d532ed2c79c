#!/bin/sh
# velmora-desk's tests: built natively into build-desk/, run against SQLite, then
# against a throwaway PostgreSQL cluster made for them in a temporary folder. The
# cluster runs as an unprivileged user (nobody, where this runs as root), listens
# only on a Unix socket in that folder, and is stopped and removed on every way out.
#   sh scripts/desk-test.sh [CTEST ARGUMENTS...]
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
sh scripts/setup.sh desk
cmake --build build-desk -j8

pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
cluster=$(mktemp -d "${TMPDIR:-/tmp}/velmora-desk-pg.XXXXXX")
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}
stop_cluster() {
  if [ -f "$cluster/data/postmaster.pid" ]; then
    as_owner "$pg_bin/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$cluster"
}
trap stop_cluster EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
[ "$(id -u)" -ne 0 ] || chown nobody "$cluster"
as_owner "$pg_bin/initdb" -D "$cluster/data" -U desk --auth=trust --encoding=UTF8 --locale=C.UTF-8 >/dev/null
as_owner "$pg_bin/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w \
  -o "-c listen_addresses='' -c unix_socket_directories='$cluster' -c fsync=off" start >/dev/null
as_owner "$pg_bin/createdb" -h "$cluster" -U desk desk

say "desk-test: velmora-desk's tests on SQLite and on PostgreSQL (a throwaway cluster in $cluster)"
VELMORA_DESK_PG="postgresql:///desk?host=$cluster&user=desk" \
  ctest --test-dir build-desk --output-on-failure -j8 "$@"
