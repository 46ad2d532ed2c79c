#!/bin/sh
# The main job: builds velmora.dll and the simulated host, plays the sample shop's
# session (examples/shop) against the real module, shows the two export files and
# checks them. Installs what is missing first.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake --build --preset mingw >/dev/null
rm -rf build/demo
sh scripts/hostsim run examples/shop/scenario.json --workdir build/demo
for f in SALES.TXT INVENTORY.TXT; do
  printf '\n==== build/demo/VELMORA/%s ====\n' "$f"
  cat "build/demo/VELMORA/$f"
  printf '\n'
done
printf '\n==== hostsim check build/demo ====\n'
sh scripts/hostsim check build/demo
