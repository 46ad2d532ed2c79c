#!/bin/sh
# Measures where the platform's C runtime (msvcrt under this Wine) loses a file's bytes
# without a word on a full disk: mounts an 8 KiB tmpfs, fills it, and runs
# velmora_runtime_loss on it RUNS times (default 3), so that the spread shows.
#   sh bench/full_disk/run.sh [RUNS] [LIMIT]
# Needs root for the mount; without it, says so and stops.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-3}
limit=${2:-8192}
(cd "$top" && cmake --build --preset mingw --target velmora_runtime_loss >/dev/null)
place=$(mktemp -d "${TMPDIR:-/tmp}/velmora-full-disk.XXXXXX")
mkdir "$place/disk"
cleanup() {
  umount "$place/disk" 2>/dev/null || true
  rm -rf "$place"
}
trap cleanup EXIT INT TERM
if ! reason=$(mount -t tmpfs -o size=8k tmpfs "$place/disk" 2>&1); then
  echo "cannot mount a small filesystem here: ${reason:-mount refused}" >&2
  exit 1
fi
dd if=/dev/zero of="$place/disk/fill" bs=1k 2>/dev/null || true
echo "machine: $(uname -m), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "platform: $(wine --version), its msvcrt; the disk: tmpfs of 8 KiB, $(df -B1 --output=avail "$place/disk" | tail -1 | tr -d ' ') bytes free"
windows_dir=$(printf 'Z:%s' "$place/disk" | tr '/' '\\')
i=1
while [ "$i" -le "$runs" ]; do
  echo "run $i of $runs, sizes 1 to $limit:"
  (cd "$top/build/bin" && ../wine-run.sh ./velmora_runtime_loss.exe "$windows_dir" "$limit")
  i=$((i + 1))
done
