#!/usr/bin/env bash
# Measures the application's start: time from launching the program to the page's first script,
# and resident memory once the page has settled (the program alone, and with WebKit's helper
# processes). Runs the real window on a private Xvfb display, in a session bus of its own with a
# throw-away keyring, so nothing it starts outlives it.
#
#   bash bench/app_start.sh [runs]        (builds the optimised binary in build-release first)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${MIRVAK_BENCH_INNER:-}" != 1 ]; then
  # The release build of scripts/test; its output is shown only when it fails.
  build_log=$(mktemp)
  if ! { cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVAK_BUILD_TESTS=OFF &&
    cmake --build build-release --target mirvak-desktop; } >"$build_log" 2>&1; then
    cat "$build_log" >&2
    rm -f "$build_log"
    echo "app_start.sh: building the application failed; nothing was measured" >&2
    exit 1
  fi
  rm -f "$build_log"
  MIRVAK_BENCH_INNER=1 exec dbus-run-session -- scripts/with-xvfb bash "$0" "$@"
fi

runs=${1:-5}
app=$PWD/build-release/mirvak-desktop
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The runtime folder lives as long as the session bus: what the bus starts for the first run (the
# accessibility bus, the keyring) keeps its sockets there for the later runs.
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" "$work/keyring"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'mirvak-bench-keyring' | XDG_DATA_HOME=$work/keyring \
  gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null

# Ends the measurement with the reason and what the application wrote to standard error.
fail() {
  echo "app_start.sh: $1" >&2
  [ -s "$work/stderr" ] && sed 's/^/  app: /' "$work/stderr" >&2
  exit 1
}

# Resident memory (KiB) of a process and all its descendants.
tree_rss() {
  local pid=$1 total=0 child
  total=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
    total=$((total + $(tree_rss "$child")))
  done
  echo "$total"
}

settled='await new Promise((r) => { if (document.querySelector(\"h1\")) return r(); new MutationObserver(() => document.querySelector(\"h1\") && r()).observe(document.body, {subtree: true, childList: true}); }); return performance.timeOrigin + performance.getEntriesByName(\"mirvak-first-script\")[0].startTime;'

printf '%-4s %22s %14s %22s\n' run "start->first script ms" "app RSS MiB" "with helpers RSS MiB"
for run in $(seq 1 "$runs"); do
  rm -rf "$work/data" "$work/stderr" && mkdir -p "$work/data"
  start_ns=$(date +%s%N)
  coproc APP { XDG_DATA_HOME=$work/data MIRVAK_TEST_AUTOMATION=1 \
    exec "$app" --automation 2>"$work/stderr"; }
  app_pid=$APP_PID
  out=${APP[0]} in=${APP[1]}
  read -r -t 60 ready <&"$out" || fail "the application did not start (run $run)"
  echo "{\"id\":1,\"script\":\"$settled\"}" >&"$in"
  read -r -t 60 answer <&"$out" || fail "the page did not settle (run $run)"
  [[ $answer == *'"value":'* ]] || fail "the page answered: $answer"
  first_ms=$(sed -E 's/.*"value":([0-9.e+]+).*/\1/' <<<"$answer")
  app_kib=$(awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status")
  all_kib=$(tree_rss "$app_pid")
  exec {in}>&-
  wait "$app_pid" || true
  awk -v s="$start_ns" -v f="$first_ms" -v a="$app_kib" -v t="$all_kib" -v r="$run" \
    'BEGIN { printf "%-4s %22.0f %14.1f %22.1f\n", r, f - s / 1e6, a / 1024, t / 1024 }'
done
