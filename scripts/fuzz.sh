#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz and runs each of them from its seed corpus.
#
#   scripts/fuzz.sh [SECONDS [MAX_RUNS]] [TARGET...]  each target for SECONDS (default 300),
#                                                     or until MAX_RUNS inputs if that is sooner
#   scripts/fuzz.sh --runs N [TARGET...]              each target for N inputs, from the seeds alone
#   scripts/fuzz.sh --build DIR ...                   the targets of build folder DIR (configured
#                                                     with -DORVANE_FUZZ=ON) instead of build-fuzz
#
# Targets: archive font pcx bmp iff pak blk shade ovm lwo lws (default: all). At most
# FUZZ_JOBS (default 4, fewer on fewer cores) run at once. Timed runs keep what they find in
# fuzz-out/corpus/<target> and continue from it next time. Logs go to
# fuzz-out/logs/<target>.log (short runs: fuzz-out/logs/runs/<target>.log), any input that
# fails to fuzz-out/crashes/<target>/. The exit status is non-zero when a target failed.
set -euo pipefail
# The whole script is read before it runs (a brace group), so editing it during a long run
# cannot change what the running copy does next.
{
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
orvane_install_packages
source "$ORVANE_ROOT/scripts/sanitizer_options.sh"

ALL_TARGETS=(archive font pcx bmp iff pak blk shade ovm lwo lws)
build=""
if [ "${1:-}" = "--build" ]; then
  build=$(realpath -m "${2:?--build needs a build folder}")
  shift 2
fi
seconds=300
max_runs=-1
runs=""
if [ "${1:-}" = "--runs" ]; then
  runs=${2:?--runs needs a count}
  shift 2
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
  if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    max_runs=$1
    shift
  fi
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${ALL_TARGETS[@]}")
jobs=${FUZZ_JOBS:-$(( $(orvane_jobs) < 4 ? $(orvane_jobs) : 4 ))}

cd "$ORVANE_ROOT"
echo "== fuzz build"
if [ -z "$build" ]; then
  build=build-fuzz
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON \
    -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(orvane_jobs)" --target orvane_fuzz

out="$ORVANE_ROOT/fuzz-out"
logs="$out/logs"
[ -n "$runs" ] && logs="$out/logs/runs"
mkdir -p "$logs"
# The targets write each input as a file: a folder of their own on a tmpfs, gone at the end.
scratch=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/orvane-fuzz-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

run_target() {
  local t=$1 corpus
  if [ -n "$runs" ]; then
    corpus="$scratch/corpus-$t"  # a short run starts from the seeds alone, every time
  else
    corpus="$out/corpus/$t"
  fi
  mkdir -p "$corpus" "$out/crashes/$t"
  local limit=(-max_total_time="$seconds" -runs="$max_runs")
  [ -n "$runs" ] && limit=(-runs="$runs" -seed=1)
  local dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")
  ORVANE_FUZZ_TMP="$scratch" "$build/bin/fuzz_$t" "${limit[@]}" "${dict[@]}" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$out/crashes/$t/" "$corpus" "fuzz/corpus/$t" >"$logs/$t.log" 2>&1
}

summary() {
  local t=$1 status=$2 log="$logs/$1.log"
  local last runs_done
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
  runs_done=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  if [ "$status" -eq 0 ]; then
    printf '%-8s ok      %10s runs  %s\n' "$t" "${runs_done:-?}" "$last"
  else
    printf '%-8s FAILED  (exit %s) see %s\n' "$t" "$status" "$log"
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5 | sed 's/^/           /'
  fi
}

if [ -n "$runs" ]; then what="$runs runs"; else what="$seconds s"; fi
echo "== fuzzing ${targets[*]} ($what each, $jobs at once)"
failed=0
for t in "${targets[@]}"; do
  if [ ! -x "$build/bin/fuzz_$t" ]; then
    echo "no fuzz target $t" >&2
    failed=1
    continue
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  { status=0; run_target "$t" || status=$?; echo "$status" >"$scratch/status-$t"; } &
done
wait
for t in "${targets[@]}"; do
  [ -f "$scratch/status-$t" ] || continue
  status=$(cat "$scratch/status-$t")
  summary "$t" "$status"
  [ "$status" -eq 0 ] || failed=1
done
exit "$failed"
}
