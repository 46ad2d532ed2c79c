#!/bin/sh
# Prepares the sample shop's folder on a real disk that takes nothing and runs the
# real-disk test in it (tests/system/real_disk_test.cpp):
#   sh tests/system/real_disk.sh full BUILD_DIR     VELMORA is an 8 KiB filesystem, filled up
#   sh tests/system/real_disk.sh devfull BUILD_DIR  VELMORA\SALES.TXT, VELMORA\INVENTORY.TXT
#                                            and the host's TARNOK.PRF are links to
#                                            /dev/full
# Exits 77 (skipped, the reason printed) where the machine refuses the mount or has no
# /dev/full; everything it made is removed on every way out.
set -eu
kind=$1
build=$(cd "$2" && pwd)
shop=$(mktemp -d "$build/real-disk-$kind.XXXXXX")
mounted=""
cleanup() {
  if [ -n "$mounted" ]; then umount "$shop/VELMORA" || true; fi
  rm -rf "$shop"
}
trap cleanup EXIT INT TERM
mkdir "$shop/VELMORA"
case "$kind" in
  full)
    if ! reason=$(mount -t tmpfs -o size=8k tmpfs "$shop/VELMORA" 2>&1); then
      echo "skipped: cannot mount a small filesystem here: ${reason:-mount refused}"
      exit 77
    fi
    mounted=yes
    dd if=/dev/zero of="$shop/VELMORA/fill" bs=1k 2>/dev/null || true
    echo "VELMORA: $(df -B1 --output=size,avail "$shop/VELMORA" | tail -1 | awk '{print $1 " bytes, " $2 " free"}')"
    ;;
  devfull)
    if [ ! -c /dev/full ]; then
      echo "skipped: this machine has no /dev/full"
      exit 77
    fi
    ln -s /dev/full "$shop/VELMORA/SALES.TXT"
    ln -s /dev/full "$shop/VELMORA/INVENTORY.TXT"
    # The host's own profile file too: it reads zeros without end and keeps nothing.
    ln -s /dev/full "$shop/TARNOK.PRF"
    ;;
  *)
    echo "usage: sh tests/system/real_disk.sh full|devfull BUILD_DIR" >&2
    exit 2
    ;;
esac
windows_shop=$(printf 'Z:%s' "$shop" | tr '/' '\\')
cd "$build/bin"
out=$(VELMORA_REAL_DISK_SHOP="$windows_shop" ../wine-run.sh ./velmora_system_tests.exe \
  --gtest_filter='SampleShopOnRealDisk.*' 2>&1) || status=$?
printf '%s\n' "$out"
[ "${status:-0}" -eq 0 ] || exit "$status"
# The test ran, and was not skipped.
printf '%s\n' "$out" | grep -q '^\[  PASSED  \] 1 test\.'
