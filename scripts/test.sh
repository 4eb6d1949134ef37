#!/usr/bin/env bash
# Builds the tool set twice (plain with GCC, and with clang, AddressSanitizer +
# UndefinedBehaviorSanitizer and the fuzz targets) and runs every test in both builds; then
# runs each fuzz target of the sanitizer build for a short, fixed number of inputs. Each step
# says how long it took.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
orvane_install_packages

# step NAME COMMAND...: one step of the test command, timed.
step() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "   ($name: $((SECONDS - start)) s)"
}

# sanitizer_tests: with the options of every sanitizer run (leaks checked).
sanitizer_tests() (
  source "$ORVANE_ROOT/scripts/sanitizer_options.sh"
  orvane_run_tests build-asan
)

# sanitizer_build: a folder configured with another compiler (GCC, by hand) is configured
# afresh, since CMake keeps a folder's compiler.
sanitizer_build() {
  if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*=.*clang++$' build-asan/CMakeCache.txt; then
    rm -rf build-asan/CMakeCache.txt build-asan/CMakeFiles
  fi
  # Line tables are all a sanitizer's report reads of the debug information.
  orvane_build_tests build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_FUZZ=ON \
    "-DCMAKE_C_FLAGS_DEBUG=-gline-tables-only" "-DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only"
}

cd "$ORVANE_ROOT"
# The benchmarks are no test: they are built in a Release build of their own (README). The
# plain build is optimised as always but carries no debug information, which no test reads
# and which takes a third of its compile time.
step "plain build" orvane_build_tests build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BENCH=OFF \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
# The real-window tests of a person's clicks and held buttons time the presses while busy
# loops of their own take every core: they run after the rest, one at a time, so that other
# tests add no load beyond the one they make.
alone='^RealWindow\.(ClicksStepOnceOnABusyMachine|AHeldButtonRepeatsOnEveryTick)$'
step "plain tests" orvane_run_tests build -E "$alone"
step "plain tests that time a person's clicks, alone" orvane_run_tests build -R "$alone" -j 1
# The fuzz targets need clang and its coverage instrumentation of the engine; built in the
# sanitizer build, they share its engine library, which is then compiled once for both.
step "sanitizer build" sanitizer_build
step "sanitizer tests" sanitizer_tests
step "fuzz targets, a short run each" "$ORVANE_ROOT/scripts/fuzz.sh" --build build-asan --runs 20000

echo "All tests passed in $SECONDS s."
