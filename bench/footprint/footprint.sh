#!/usr/bin/env bash
# The footprint benchmark itself; run.sh starts it on a private Xvfb.
# Usage: footprint.sh BIN_DIR SECONDS
#
# For each way of running (animations stopped while the window is minimised,
# as shipped; and left running, SCRIVA_KEEP_ANIMATIONS=1) it starts
# build/bin/scriva signed in for a number of its own, under a window manager
# (twm, so that minimising really unmaps the window) and against the local
# session database, and measures three states one after the other:
#   1. home screen shown, the phone on its home page (disconnected);
#   2. the phone connected: the program minimises its window by itself after
#      5 s and polls the text every 300 ms;
#   3. the window brought back (still connected): the pulse runs.
# CPU is (utime + stime) from /proc/PID/stat over the span, as % of one core;
# RSS is the largest VmRSS seen once a second during the span.
set -euo pipefail
bin=$1
span=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
hz=$(getconf CLK_TCK)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  bash "$root/tests/fixtures/rtdb/stop.sh" "$work/db" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "footprint: $*" >&2; exit 1; }

# Waits until a command succeeds; the deadline is generous for a loaded machine.
wait_for() {
  local what=$1 limit=$2
  shift 2
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < end)) || fail "timed out waiting for $what"
    sleep 0.1
  done
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

# Prints "CPU% RSS-MB" for the process over the span.
measure() {
  local pid=$1 start_ticks end_ticks start end rss max=0
  start_ticks=$(cpu_ticks "$pid")
  start=$(date +%s.%N)
  for _ in $(seq "$span"); do
    sleep 1
    rss=$(rss_kb "$pid")
    ((rss > max)) && max=$rss
  done
  end_ticks=$(cpu_ticks "$pid")
  end=$(date +%s.%N)
  awk -v t="$((end_ticks - start_ticks))" -v hz="$hz" -v s="$start" -v e="$end" -v m="$max" \
    'BEGIN { printf "%.2f %.1f\n", 100 * t / hz / (e - s), m / 1024 }'
}

record_has() { "$bin/scriva-phone" --db "$url" --mobile "$1" show | grep -q "\"$2\": \"$3\""; }
window_state_is() { xprop -id "$1" WM_STATE | grep -q "window state: $2"; }

twm -f "$root/tests/fixtures/x11/twmrc" >"$work/twm.log" 2>&1 &
pids+=($!)

bash "$root/tests/fixtures/rtdb/start.sh" "$work/db" >/dev/null
url=$(cat "$work/db/url")
printf '{"apiKey": "bench-key", "appId": "1:2:web:3", "messagingSenderId": "12", "projectId": "scriva-bench",
  "databaseURL": "%s"}\n' "$url" >"$work/scriva.json"

# One run: prints three lines "CPU% RSS-MB".
run() {
  local keep=$1 mobile=$2 config="$work/config-$1" pid window
  mkdir -p "$config/Tarvena"
  printf '[General]\nuser_mobile=%s\n' "$mobile" >"$config/Tarvena/Scriva.conf"
  "$bin/scriva-phone" --db "$url" --mobile "$mobile" register
  XDG_CONFIG_HOME=$config SCRIVA_KEEP_ANIMATIONS=$keep "$bin/scriva" --config "$work/scriva.json" \
    >"$work/scriva-$keep.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  wait_for "the window" 30 xdotool search --onlyvisible --pid "$pid" --name '^Scriva$'
  window=$(xdotool search --onlyvisible --pid "$pid" --name '^Scriva$' | head -n 1)

  wait_for "the home screen's first poll" 30 record_has "$mobile" scriva_status Homepage
  measure "$pid"

  "$bin/scriva-phone" --db "$url" --mobile "$mobile" state connectCom
  wait_for "the connection" 30 record_has "$mobile" scriva_status "Typing Mood"
  wait_for "the window to be minimised" 30 window_state_is "$window" Iconic
  measure "$pid"

  xdotool windowmap "$window"
  wait_for "the window to come back" 30 window_state_is "$window" Normal
  measure "$pid"

  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

kept_note=""
grep -aq SCRIVA_KEEP_ANIMATIONS "$bin/data/app.so" ||
  kept_note="note: this build does not read SCRIVA_KEEP_ANIMATIONS, so both columns ran the same program"

run 0 9123400071 >"$work/stopped"
run 1 9123400072 >"$work/kept"
mapfile -t stopped <"$work/stopped"
mapfile -t kept <"$work/kept"

states=("home screen, disconnected" "connected, minimised, polling" "connected, visible, pulse running")
echo "scriva footprint: ${span} s per state on Xvfb + twm, local session database, phone simulator"
echo "CPU: % of one core from utime+stime; RSS: largest VmRSS during the span"
printf '%-36s %-26s %s\n' "state" "animations stop (shipped)" "animations kept running"
for i in 0 1 2; do
  read -r c1 r1 <<<"${stopped[$i]}"
  read -r c2 r2 <<<"${kept[$i]}"
  printf '%-36s %6s %% %7s MB        %6s %% %7s MB\n' "${states[$i]}" "$c1" "$r1" "$c2" "$r2"
done
echo "targets: < 1 % of a core minimised and polling; RSS <= 60 MB in every state"
[ -z "$kept_note" ] || echo "$kept_note"
