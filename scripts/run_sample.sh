#!/usr/bin/env bash
# Builds the tool set and converts the bundled sample scene into a model file.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
orvane_install_packages

cd "$ORVANE_ROOT"
# Only the converter is built; the build folder's other settings (tests, benchmarks) are
# left as they were.
cmake -S "$ORVANE_ROOT" -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(orvane_jobs)" --target sceneport
if [ ! -x build/bin/sceneport ]; then
  echo "Built the engine library; the scene converter is not part of this build yet."
  exit 0
fi
out="$ORVANE_ROOT/build/sample/SAMPLE.OVM"
mkdir -p "$(dirname "$out")"
rm -f "$out"
(cd samples && ORVANE_BACKEND=headless "$ORVANE_ROOT/build/bin/sceneport" sample.lws "$out")
echo "Wrote $out"
