#!/usr/bin/env bash
# The adaptive mesher beside delatin (npm; the same greedy insertion, run as a black box): both
# mesh the same raw float32 grids to the same triangle counts, and AdaptiveErrors measures both
# meshes with the same code (max and RMS error over every sample). Then the whole-process time and
# peak memory of 3000 x 3000 -> 1 M triangles on one and two threads (/usr/bin/time).
#   scripts/bench-adaptive.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
scripts/configure.sh build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build/release AdaptiveErrors >/dev/null

data="build/bench-data/adaptive"
mkdir -p "$data"
tool=build/release/bench/AdaptiveErrors
[ -d "$data/peer/node_modules/delatin" ] || (cd "$data" && mkdir -p peer && cd peer && npm install --no-save delatin >/dev/null)
[ -f "$data/jacksboro.f32" ] || "$tool" grid dem data/samples/jacksboro.dem "$data/jacksboro.f32" >/dev/null
[ -f "$data/synthetic3000.f32" ] || "$tool" grid synthetic 3000 3000 7 "$data/synthetic3000.f32" >/dev/null

compare() { # GRID W H COUNT...
  local grid=$1 width=$2 height=$3
  shift 3
  for count in "$@"; do
    node bench/tools/delatin-mesh.mjs "$data/peer" "$grid" "$width" "$height" "$count" "$data/delatin.bin"
    "$tool" measure "$grid" "$width" "$height" "$data/delatin.bin"
    "$tool" mesh "$grid" "$width" "$height" -t 1 "$count"
    "$tool" mesh "$grid" "$width" "$height" -t 2 "$count"
  done
}
# Counts, and maximum errors (eM: the triangles each needs to keep every sample within M).
compare "$data/jacksboro.f32" 403 343 10000 50000 100000 e20 e5
compare "$data/synthetic3000.f32" 3000 3000 100000 1000000 e10

for threads in 1 2; do
  KV_NO_MEASURE=1 /usr/bin/time -f "whole process: user %U s, system %S s, wall %e s, peak RSS %M KB" \
    "$tool" mesh "$data/synthetic3000.f32" 3000 3000 -t "$threads" 1000000
done
uptime
