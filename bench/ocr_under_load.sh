#!/usr/bin/env bash
# OCR of one A4 scan (extraction_bench's BM_OcrPng_Ours, our whole extraction path) while a
# busy loop per processor keeps every processor taken, with each way OpenMP's threads may wait:
# PASSIVE (asleep, as the application starts itself), unset (OpenMP's default: spin a while,
# then sleep; how the application ran before) and ACTIVE (spin). Prints, per way, the time per
# page and the benchmark process's wall and processor time (its fixtures included).
#
#   bash bench/ocr_under_load.sh [build dir] [busy loops]
#
# The build dir defaults to build-release (the benchmarks of scripts/test), the busy loops to
# one per processor. On a machine that other work keeps busy, the figures add to that load.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-release}
loops=${2:-$(nproc)}
bench=$build_dir/bench/extraction_bench
[ -x "$bench" ] || { echo "ocr_under_load.sh: $bench is not built" >&2; exit 1; }

busy=()
stop_busy() {
  ((${#busy[@]})) && kill "${busy[@]}" 2>/dev/null
  busy=()
}
trap stop_busy EXIT
for ((i = 0; i < loops; i++)); do
  (while :; do :; done) &
  busy+=($!)
done
sleep 1

limit=${MIRVAK_OCR_LIMIT:-900}
echo "load: $loops busy loops on $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "each way: 5 OCR runs of one A4 page at 300 dpi (stopped after $limit s)"
for policy in PASSIVE unset ACTIVE; do
  settings=(env -u OMP_WAIT_POLICY -u GOMP_SPINCOUNT -u OMP_THREAD_LIMIT)
  [ "$policy" != unset ] && settings+=("OMP_WAIT_POLICY=$policy")
  report=$(mktemp)
  output=$(/usr/bin/time -f "%e %U %S" -o "$report" timeout "$limit" "${settings[@]}" "$bench" \
    --benchmark_filter='^BM_OcrPng_Ours/' 2>/dev/null) || true
  read -r wall user system < <(tail -n1 "$report")
  rm -f "$report"
  # The benchmark's line: real time per page, then the main thread's processor time.
  per_page=$(awk '/^BM_OcrPng_Ours/ {print $2 " " $3}' <<<"$output")
  printf 'OMP_WAIT_POLICY=%-8s per page %-10s process: wall %6.1f s, processor %7.1f s\n' \
    "$policy" "${per_page:-(stopped at $limit s)}" "$wall" "$(echo "$user + $system" | bc)"
done
