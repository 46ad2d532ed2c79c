#!/bin/sh
# The main job: builds velmora.dll and the simulated host, plays the sample shop's
# session (examples/shop) against the real module, shows the two export files and
# checks them; then plays the shop's history (October, November, and November sent
# again after the week question) and checks the three deliveries together.
# Installs what is missing first; stops its own Wine server when it ends.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
say "demo: setting up, building velmora.dll, the simulated host and the tools, then playing the sample shop"
sh scripts/setup.sh
stop_wine_server_at_exit build
[ -f build/bin/hostsim.exe ] || say "demo: the first build takes about a minute; its progress follows"
cmake --build --preset mingw >&2
rm -rf build/demo
sh scripts/hostsim run examples/shop/scenario.json --workdir build/demo
for f in SALES.TXT INVENTORY.TXT; do
  printf '\n==== build/demo/VELMORA/%s ====\n' "$f"
  cat "build/demo/VELMORA/$f"
  printf '\n'
done
printf '\n==== scripts/velmora-check build/demo ====\n'
status=0
scripts/velmora-check build/demo || status=$?
printf '(exit status %s)\n' "$status"

# The history: each run in the shop's own folder, its files handed over as a delivery.
history=build/demo-history
rm -rf "$history"
mkdir -p "$history/shop"
deliveries=""
for run in 1_october 2_november 3_november_again; do
  printf '\n==== %s: scripts/hostsim run examples/shop/history_%s.json ====\n' "$run" "$run"
  sh scripts/hostsim run "examples/shop/history_$run.json" --workdir "$history/shop"
  mkdir -p "$history/$run"
  cp -r "$history/shop/VELMORA" "$history/shop/Velmora.dat" "$history/$run/"
  deliveries="$deliveries $run"
done
printf '\n==== cd %s; velmora-check%s ====\n' "$history" "$deliveries"
status=0
# shellcheck disable=SC2086 # the folder names have no blanks
(cd "$history" && ../../scripts/velmora-check $deliveries) || status=$?
printf '(exit status %s)\n' "$status"
# shellcheck disable=SC2086
(cd "$history" && ../../scripts/velmora-check --json $deliveries >history.json) || true
printf '\nThe same as JSON: %s/history.json\n' "$history"

# The receiving party's desk: the shop's history as a --shops tree (one shop, its
# three deliveries), loaded into an SQLite desk, its status and its page.
desk_tree=build/demo-desk/tree
rm -rf build/demo-desk
mkdir -p "$desk_tree/shop"
for run in 1_october 2_november 3_november_again; do
  cp -r "$history/$run" "$desk_tree/shop/$run"
done
printf '\n==== velmora-desk load %s --db build/demo-desk/desk.sqlite ====\n' "$desk_tree"
status=0
scripts/velmora-desk load "$desk_tree" --db build/demo-desk/desk.sqlite || status=$?
printf '(exit status %s)\n' "$status"
printf '\n==== velmora-desk status ====\n'
scripts/velmora-desk status --db build/demo-desk/desk.sqlite
scripts/velmora-desk page --out build/demo-desk/page --db build/demo-desk/desk.sqlite >/dev/null
printf '\nThe desk: build/demo-desk/desk.sqlite; open its page: %s/build/demo-desk/page/index.html\n' "$(pwd)"
