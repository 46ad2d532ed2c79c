# shellcheck shell=sh
# What the scripts share; each one sources it: . "$top/scripts/common.sh"

# winpath PATH: a Linux path as the Windows programs under Wine see it, on drive Z:.
# shellcheck disable=SC1003 # the backslash is tr's replacement for each slash
winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr '/' '\\')"; }

# stop_wine_server_at_exit BUILD_DIR: when this script ends, on any way out (an error,
# Ctrl-C included), stops the Wine server of that build tree's prefix, and only that
# one. A script run by another that stops the same prefix leaves it to the outer one,
# so that the server is started once for all of them.
stop_wine_server_at_exit() {
  velmora_wine_prefix=${VELMORA_WINEPREFIX:-$(realpath -m "$1")/wineprefix}
  case ":${VELMORA_WINE_STOPPED_AT_EXIT:-}:" in
    *":$velmora_wine_prefix:"*) return 0 ;;
  esac
  VELMORA_WINE_STOPPED_AT_EXIT="${VELMORA_WINE_STOPPED_AT_EXIT:-}:$velmora_wine_prefix"
  export VELMORA_WINE_STOPPED_AT_EXIT
  trap stop_wine_server_and_exit EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# The exit trap: stops the server and leaves with the script's own status.
stop_wine_server_and_exit() {
  velmora_status=$?
  stop_wine_server "$velmora_wine_prefix"
  exit "$velmora_status"
}

# stop_wine_server PREFIX: stops that prefix's Wine server and its programs, if any run.
stop_wine_server() {
  [ -d "$1" ] || return 0
  WINEPREFIX=$1 wineserver -k >/dev/null 2>&1 || return 0
  WINEPREFIX=$1 timeout 20 wineserver -w >/dev/null 2>&1 || true
}

# say_before_new_wine_prefix BUILD_DIR WHO: one line before Wine first makes that build
# tree's prefix, which takes some seconds without a word.
say_before_new_wine_prefix() {
  [ -f "${VELMORA_WINEPREFIX:-$(realpath -m "$1")/wineprefix}/.velmora-ready" ] ||
    say "$2: making Wine's prefix for $1/ (the first time only, about 10 s)"
}

# say TEXT: one line on the standard error, so that it never mixes with a program's
# own output.
say() { printf '%s\n' "$*" >&2; }
