#!/usr/bin/env bash
# Builds the three programs, converts the bundled sample scene into a model file, and opens
# the textured sample model in MAPFACE: in a window when a display is available; without one,
# MAPFACE is driven through a short input script that writes screenshots.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
orvane_install_packages

cd "$ORVANE_ROOT"
# Only the programs and their data are built; the build folder's other settings (tests,
# benchmarks) are left as they were.
cmake -S "$ORVANE_ROOT" -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(sceneport mapface tintbox orvane_data)
if cmake --build build --target help | grep -q '^orvane_samples:'; then targets+=(orvane_samples); fi
cmake --build build -j "$(orvane_jobs)" --target "${targets[@]}"
out="$ORVANE_ROOT/build/sample/SAMPLE.OVM"
mkdir -p "$(dirname "$out")"
rm -f "$out"
(cd samples && ORVANE_BACKEND=headless "$ORVANE_ROOT/build/bin/sceneport" sample.lws "$out")
echo "Wrote $out"

# The converted scene's materials name no textures, so MAPFACE opens the textured sample
# model (made by the build) when it is there. It works on a copy: a save changes only that.
textured="$ORVANE_ROOT/build/samples/textured"
work="$ORVANE_ROOT/build/sample/mapface"
rm -rf "$work"
mkdir -p "$work"
if [ -f "$textured/TEXTURED.OVM" ]; then
  cp "$textured"/* "$work"/
  model=TEXTURED.OVM
else
  cp "$out" "$work"/
  model=SAMPLE.OVM
fi
cd "$work"

# Whether MAPFACE shows its window here is the program's own answer (the display the
# environment names and whether it answers, and ORVANE_BACKEND): 0 yes, 2 no. Another code is
# a mistake the program names itself, when it is run.
shows=0
"$ORVANE_ROOT/build/bin/mapface" --shows-window 2>/dev/null </dev/null || shows=$?
if [ "$shows" -ne 2 ]; then
  [ "$shows" -ne 0 ] || echo "Opening $work/$model in MAPFACE"
  exec "$ORVANE_ROOT/build/bin/mapface" "$model"
fi

# No display: select two more faces and the next segment, drag corner 0 in the preview,
# turn the model, with a screenshot after each step; then Escape.
shots="$ORVANE_ROOT/build/sample/screenshots"
rm -rf "$shots"
mkdir -p "$shots"
cat > script.txt <<SCRIPT
answer no
mouse -2000 -2000 -
wait 3
# the first face, the mouse out of the way
mouse 400 440 -
screenshot $shots/1-start.png
wait 1
# face "+" twice, segment "+" once
mouse 182 -372 -
mouse 0 0 L
mouse 0 0 -
wait 20
mouse 0 0 L
mouse 0 0 -
wait 20
mouse 0 -22 -
mouse 0 0 L
mouse 0 0 -
wait 20
screenshot $shots/2-faces.png
wait 1
# corner 0 dragged across the preview
mouse -82 204 -
mouse 0 0 L
mouse 30 20 L
mouse 30 20 L
mouse 0 0 -
screenshot $shots/3-corner.png
wait 1
# the model turned in the 3D view (the drag starts from the view's centre, 204,178)
mouse -460 -190 -
mouse 0 0 L
mouse 12 0 L
mouse 12 0 L
mouse 12 0 L
mouse 0 8 L
mouse 0 0 -
mouse 196 262 -
screenshot $shots/4-turned.png
wait 1
key ESCAPE
wait 3
SCRIPT
ORVANE_BACKEND=headless ORVANE_SCRIPT=script.txt "$ORVANE_ROOT/build/bin/mapface" "$model" </dev/null
echo "MAPFACE ran without a display on $work/$model, driven by $work/script.txt:"
echo "two faces and a segment selected, corner 0 dragged in the preview, the model turned,"
echo "then Escape without saving (the file is as it was). Screenshots:"
for f in "$shots"/*.png; do echo "  $f"; done
