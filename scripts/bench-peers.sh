#!/usr/bin/env bash
# Times each command of korvela3d-cli beside the peer that does the same work, as whole processes
# (start to exit) with hyperfine, and prints ours, the peer and the ratio (ours / peer) per row:
#   map       3601 x 3601 GeoTIFF to PNG, colour + shading + contours, against `gdaldem hillshade`
#             + `gdaldem color-relief` to PNG (the pair), and `gdaldem hillshade` to GeoTIFF
#   contours  1500 x 1500 cells at 10 m to PNG, against `gdal_contour` to a shapefile
#   grid      `grid --summary` of an 81 MB USGS DEM, against GDAL's ReadAsArray (python3-gdal)
#   scene     `scene-info` of a ~500 K-triangle DirectX .x, against `assimp info`
#   viewer    frames per second of GLViewerBench against its minimal program, when it is built:
#             medians of 5 repetitions run in random interleaved order, so that a machine slowing
#             down or speeding up during the run weighs on both alike
# Medians of RUNS runs (5 unless given) after a warm-up, files in the page cache for both.
#   scripts/bench-peers.sh [RUNS]
# The inputs are made once in $KV_BENCH_PEERS (/tmp/kv-bench-peers unless set) from the real
# elevations in shared data, with GDAL's tools and our own command-line tool. The peers are run as
# black boxes, never linked.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
runs="${1:-5}"
scratch="${KV_BENCH_PEERS:-/tmp/kv-bench-peers}"
data="${KV_SHARED_DATA:-$root/../shared/data}"
[ -d "$data/dem" ] || data=/work/shared/data
source_dem="$data/dem/jacksboro_geo.dem"
python=/usr/bin/python3 # Debian's python3-gdal belongs to the system Python

scripts/install-deps.sh
scripts/configure.sh build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build/release korvela3d-cli >/dev/null
cli="$root/build/release/src/cli/korvela3d-cli"
# The build's files go to disk now, not while the first rows are timed.
sync

mkdir -p "$scratch"
cd "$scratch"
# Real terrain (the Jacksboro sample, 403 x 344 cells) resampled to a 1 arc-second tile's size.
[ -f tile3601.tif ] || gdal_translate -q -outsize 3601 3601 -r bilinear -ot Int16 "$source_dem" tile3601.tif
[ -f tile1500.tif ] || gdal_translate -q -srcwin 0 0 1500 1500 tile3601.tif tile1500.tif
[ -f tile3601.dem ] || gdal_translate -q -of USGSDEM tile3601.tif tile3601.dem
[ -f scene.x ] || "$cli" convert tile1500.tif --box 0,0,1503,1503 scene.x --budget 485 >/dev/null
# gdaldem's colours: 19 even bands from the lowest to the highest elevation, as the map's bar.
if [ ! -f colors.txt ]; then
  "$python" - tile3601.tif >colors.tmp <<'PY'
import sys
from osgeo import gdal
gdal.UseExceptions()
dataset = gdal.Open(sys.argv[1])  # kept: a band outlives its dataset only in name
low, high = dataset.GetRasterBand(1).ComputeRasterMinMax(False)
for i in range(20):
    value = low + (high - low) * i / 19
    print(f"{value:.1f} {int(255 * i / 19)} {int(200 - 150 * i / 19)} {int(80 + 120 * (i % 2))}")
PY
  mv colors.tmp colors.txt
fi
cat >read-gdal.py <<'PY'
import sys
from osgeo import gdal
gdal.UseExceptions()
dataset = gdal.Open(sys.argv[1])
grid = dataset.GetRasterBand(1).ReadAsArray()
PY

time_rows() { # hyperfine, medians to a JSON file: time_rows NAME 'name=command' ...
  local json="$1"
  shift
  local args=()
  for pair in "$@"; do
    args+=(-n "${pair%%=*}" "${pair#*=}")
  done
  hyperfine --warmup 1 --runs "$runs" --style none --export-json "$json" \
    --prepare 'rm -rf out-contours out-*.png out-*.tif out-*.aux.xml' "${args[@]}" >/dev/null
}

time_rows map.json \
  "ours=$cli map tile3601.tif out-map.png --colored --shaded --contoured" \
  "hillshade-png=gdaldem hillshade -q -of PNG tile3601.tif out-hillshade.png" \
  "color-relief-png=gdaldem color-relief -q -of PNG tile3601.tif colors.txt out-relief.png" \
  "hillshade-tif=gdaldem hillshade -q tile3601.tif out-hillshade.tif" \
  "color-relief-tif=gdaldem color-relief -q tile3601.tif colors.txt out-relief.tif"
time_rows contours.json \
  "ours=$cli contours tile1500.tif out-contours.png --box 0,0,1503,1503 --interval 10 --zoom 1 --meters" \
  "gdal_contour=gdal_contour -q -i 10 -f 'ESRI Shapefile' tile1500.tif out-contours"
time_rows grid.json \
  "ours=$cli grid --summary tile3601.dem" \
  "gdal=$python read-gdal.py tile3601.dem"
time_rows scene.json \
  "ours=$cli scene-info scene.x" \
  "assimp=assimp info scene.x"

viewer=""
if [ -x "$root/build/release/bench/GLViewerBench" ]; then
  viewer="$scratch/viewer.json"
  "$root/tests/run-with-display.sh" "$root/build/release/bench/GLViewerBench" \
    --benchmark_filter='BM_Grid(Wire|Flat|Smooth)/|BM_Minimal/ViewerLight(Wire|Faceted|Smooth)/' \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$viewer" --benchmark_out_format=json >/dev/null 2>&1 || viewer=""
fi

"$python" - "$scratch" "$viewer" "$(nproc)" <<'PY'
import json, os, sys
scratch, viewer, cores = sys.argv[1], sys.argv[2], sys.argv[3]
def medians(name):
    results = json.load(open(os.path.join(scratch, name)))["results"]
    return {r["command"]: r["median"] for r in results}
print(f"Whole processes, medians (hyperfine), {cores} cores; ratio = ours / peer")
print(f"{'row':<48} {'ours':>8} {'peer':>8} {'ratio':>6}")
def row(what, ours, peer, goal):
    print(f"{what:<48} {ours:>7.3f}s {peer:>7.3f}s {ours / peer:>6.2f}  (goal {goal})")
m = medians("map.json")
row("map: gdaldem hillshade + color-relief, PNG", m["ours"], m["hillshade-png"] + m["color-relief-png"], "<= 0.10")
row("map: gdaldem hillshade to GeoTIFF", m["ours"], m["hillshade-tif"], "<= 1.5")
row("map: gdaldem hillshade + color-relief, GeoTIFF", m["ours"], m["hillshade-tif"] + m["color-relief-tif"], "-")
c = medians("contours.json")
row("contours: gdal_contour to a shapefile", c["ours"], c["gdal_contour"], "<= 0.5")
g = medians("grid.json")
row("grid --summary: GDAL ReadAsArray", g["ours"], g["gdal"], "<= 0.25")
s = medians("scene.json")
row("scene-info: assimp info", s["ours"], s["assimp"], "<= 0.33")
if viewer:
    fps = {b["run_name"]: b["fps"] for b in json.load(open(viewer))["benchmarks"] if b.get("aggregate_name") == "median"}
    for mode, peer in (("Wire", "Wire"), ("Flat", "Faceted"), ("Smooth", "Smooth")):
        ours = fps[f"BM_Grid{mode}/real_time"]
        theirs = fps[f"BM_Minimal/ViewerLight{peer}/real_time"]
        print(f"{'viewer fps, ' + mode.lower() + ': minimal program':<48} {ours:>7.1f}  {theirs:>7.1f}  {ours / theirs:>6.2f}  (goal >= 1.0, ours / peer fps)")
else:
    print("viewer fps: GLViewerBench is not built (ninja -C build/release GLViewerBench)")
PY
