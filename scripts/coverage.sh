#!/bin/sh
# Line and branch coverage of the module's own code (framework/, report/, contracts/):
# builds an instrumented copy in build-coverage/ (the simulated host, the tools and the
# tests are not instrumented), runs every suite under Wine, collects the counts with
# gcovr and writes an HTML report to build-coverage/coverage/index.html. The last line
# printed is the module's figures. Installs what is missing first. Arguments go to ctest.
#
# The counts are .gcda files beside the objects, written by velmora.dll when a process
# unloads it and by each test program when it exits. Their paths are the build tree's
# absolute paths; under Wine a path from the root lands on the current drive, Z:,
# which is the root of the Linux file system, so they are written where gcovr looks.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
say "coverage: setting up, then an instrumented build in build-coverage/"
sh scripts/setup.sh
build="build-coverage"
stop_wine_server_at_exit "$build"
[ -f "$build/CMakeCache.txt" ] || cmake --preset coverage >/dev/null
cmake --build --preset coverage
# Counts of an earlier run would be added to this one's.
find "$build" -name '*.gcda' -delete
say_before_new_wine_prefix "$build" coverage
"$build/wine-run.sh" --init
status=0
# The instrumented DLL holds the paths of its count files: the release image test,
# which rightly refuses any build path in velmora.dll, is left out of this build.
ctest --preset coverage -E 'HoldsNoBuildPath' "$@" || status=$?

report="$build/coverage"
rm -rf "$report"
mkdir -p "$report"
gcov=i686-w64-mingw32-gcov-posix
# One pass over the counts into gcovr's own JSON, then every report from it. Wine's
# prefix is left out of the search: its drive Z: leads to the whole file system.
gcovr --root . --object-directory "$build" --gcov-executable "$gcov" --exclude-directories '.*/wineprefix' \
  --filter 'framework/' --filter 'report/' --filter 'contracts/' \
  --exclude-unreachable-branches --exclude-throw-branches --json "$report/counts.json"
gcovr --add-tracefile "$report/counts.json" --root . \
  --html-details "$report/index.html" --json-summary "$report/summary.json" --txt "$report/lines.txt"
gcovr --add-tracefile "$report/counts.json" --root . --branches --txt "$report/branches.txt"
cat "$report/lines.txt" "$report/branches.txt"
echo "coverage: HTML report in $report/index.html"
[ "$status" -eq 0 ] || echo "coverage: some tests failed (ctest exit $status); the figures count what ran" >&2
python3 - "$report/summary.json" <<'EOF'
import json, sys
s = json.load(open(sys.argv[1]))
print("module coverage: lines %d of %d (%.1f%%), branches %d of %d (%.1f%%)" % (
    s["line_covered"], s["line_total"], s["line_percent"],
    s["branch_covered"], s["branch_total"], s["branch_percent"]))
EOF
exit "$status"
