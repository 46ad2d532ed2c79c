#!/bin/sh
# Builds velmora.dll and the simulated host, and plays a host session against the
# real module. Installs what is missing first.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake --build --preset mingw
cd build/bin
exec ../wine-run.sh hostsim.exe "$@"
