# shellcheck shell=sh
# A throwaway PostgreSQL cluster for velmora-desk's tests and benchmark, sourced by
# them: start_desk_cluster makes it in a temporary folder, owned by an unprivileged
# user (nobody, where this runs as root), listening only on a Unix socket there, and
# sets desk_cluster_url; it is stopped and removed on every way out of the script.

desk_pg_bin=$(find /usr/lib/postgresql -maxdepth 2 -name bin -type d | sort -V | tail -n 1)
desk_cluster=""
# shellcheck disable=SC2034 # read by the scripts that source this
desk_cluster_url=""

desk_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

stop_desk_cluster() {
  if [ -n "$desk_cluster" ] && [ -f "$desk_cluster/data/postmaster.pid" ]; then
    desk_as_owner "$desk_pg_bin/pg_ctl" -D "$desk_cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  [ -z "$desk_cluster" ] || rm -rf "$desk_cluster"
}

start_desk_cluster() {
  desk_cluster=$(mktemp -d "${TMPDIR:-/tmp}/velmora-desk-pg.XXXXXX")
  trap stop_desk_cluster EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  [ "$(id -u)" -ne 0 ] || chown nobody "$desk_cluster"
  desk_as_owner "$desk_pg_bin/initdb" -D "$desk_cluster/data" -U desk --auth=trust --encoding=UTF8 \
    --locale=C.UTF-8 >/dev/null
  desk_as_owner "$desk_pg_bin/pg_ctl" -D "$desk_cluster/data" -l "$desk_cluster/server.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$desk_cluster' -c fsync=off" start >/dev/null
  desk_as_owner "$desk_pg_bin/createdb" -h "$desk_cluster" -U desk desk
  # shellcheck disable=SC2034
  desk_cluster_url="postgresql:///desk?host=$desk_cluster&user=desk"
}
