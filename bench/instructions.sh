#!/bin/sh
# Counts the instructions of each writer's run, the module's against the baseline's,
# with valgrind's callgrind under Wine: a figure that the machine's other work does
# not move, beside the seconds of velmora_bench (docs/measurements.md).
#   bench/instructions.sh BUILD_DIR [--repeat PAIRS] [LINES]
# The bench marks each measured run (the module's writers from their first HostTable
# request, the baseline's writes without its walk) with a callgrind dump; this script
# reads the dumps and prints, per row, the instructions per line of each side and
# their ratio, the median with min-max over the pairs. The inventory file has
# 1,000,000 lines at every size; LINES (100,000 unless given) is the sales lines.
# About 40 times slower than the bench itself: some 7 minutes a pair at 100,000 lines.
set -eu
build=$(cd "$1" && pwd)
shift
pairs=1
if [ "${1:-}" = --repeat ]; then
  pairs=$2
  shift 2
fi
lines=${1:-100000}
inventory_lines=1000000
command -v valgrind >/dev/null || { echo "instructions: valgrind is missing (sh scripts/setup.sh)" >&2; exit 1; }
work=/dev/shm/velmora-instructions.$$
mkdir -p "$work" 2>/dev/null || work="$build/bin/instructions-run.$$"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/wine-run.sh" --init
VELMORA_WINE_WRAPPER="valgrind --tool=callgrind --trace-children=yes --trace-children-skip=*wineserver*
  --dump-instr=no --callgrind-out-file=$work/count.%p"
export VELMORA_WINE_WRAPPER
"$build/wine-run.sh" "$build/bin/velmora_bench.exe" --repeat "$pairs" "$lines" >bench.txt 2>valgrind.txt || {
  tail -n 20 valgrind.txt >&2
  exit 1
}
grep -q 'equal the baseline.s byte for byte.*: yes' bench.txt || { cat bench.txt >&2; exit 1; }
# Each dump, in the order of the dumps: its label and its instruction total.
for f in $(ls count.* | sort -t. -k3,3n); do
  label=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
  total=$(sed -n 's/^totals: *//p; s/^summary: *//p' "$f" | head -n 1)
  [ -n "$label" ] && [ -n "$total" ] && printf '%s %s\n' "$label" "$total"
done >counts.txt
echo "velmora_bench under callgrind: instructions per line of each writer's run (all threads of"
echo "the process, the host's services included), median (min-max) of $pairs pair(s);"
echo "sales $lines lines, inventory $inventory_lines lines. Machine: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)."
printf '%-9s  %-3s  %-24s  %-24s  %s\n' writer EAN "module instr/line" "baseline instr/line" "module/baseline"
for writer in sales inventory; do
  n=$lines
  [ "$writer" = inventory ] && n=$inventory_lines
  for ean in off on; do
    awk -v w="$writer" -v e="$ean" -v n="$n" '
      function spread(a, k,   i, j, t, m) {
        for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        m = k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
        return sprintf("%.1f (%.1f-%.1f)", m, a[1], a[k])
      }
      function ratios(   i, j, t, m) {
        for (i = 1; i <= nm && i <= nb; i++) r[i] = m_[i] / b_[i]
        k = i - 1
        for (i = 2; i <= k; i++) for (j = i; j > 1 && r[j - 1] > r[j]; j--) { t = r[j]; r[j] = r[j - 1]; r[j - 1] = t }
        m = k % 2 ? r[(k + 1) / 2] : (r[k / 2] + r[k / 2 + 1]) / 2
        return sprintf("%.3f (%.3f-%.3f)", m, r[1], r[k])
      }
      $1 == "module" && $2 == w && $3 == e { m_[++nm] = $4 / n }
      $1 == "baseline" && $2 == w && $3 == e { b_[++nb] = $4 / n }
      END {
        if (nm == 0 || nb == 0) { print "instructions: no counts for " w " " e > "/dev/stderr"; exit 1 }
        for (i = 1; i <= nm; i++) mm[i] = m_[i]
        for (i = 1; i <= nb; i++) bb[i] = b_[i]
        printf "%-9s  %-3s  %-24s  %-24s  %s\n", w, e, spread(mm, nm), spread(bb, nb), ratios()
      }' counts.txt
  done
done
