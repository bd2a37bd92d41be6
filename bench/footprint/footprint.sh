#!/usr/bin/env bash
# The footprint benchmark itself; run.sh starts it on a private Xvfb.
# Usage: footprint.sh BIN_DIR SECONDS [BASELINE_BIN_DIR]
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
# With a baseline (another build's bin folder, say of the commit before a
# change), the baseline is measured the same way in the same run, and its
# figures are printed under this build's, state by state.
# CPU is (utime + stime) from /proc/PID/stat over the span, as % of one core.
# Memory is read from /proc/PID/status once a second, the largest value of the
# span kept: private is RssAnon, the resident anonymous pages (heap, stacks,
# the copies of library data written to), the memory no other process shares
# and what Windows' Task Manager shows as a program's memory; RSS is VmRSS,
# with its file-backed part (RssFile: the mapped libraries and fonts, shared
# with every process that maps them) beside it.
set -euo pipefail
bin=$1
span=$2
baseline=${3:-}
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
# "RssAnon VmRSS RssFile" in kB.
memory_kb() { awk '/^RssAnon:/ {a = $2} /^VmRSS:/ {r = $2} /^RssFile:/ {f = $2} END {print a, r, f}' "/proc/$1/status"; }

# Prints "CPU% private-MB RSS-MB files-MB" for the process over the span.
measure() {
  local pid=$1 start_ticks end_ticks start end anon rss file max_anon=0 max_rss=0 max_file=0
  start_ticks=$(cpu_ticks "$pid")
  start=$(date +%s.%N)
  for _ in $(seq "$span"); do
    sleep 1
    read -r anon rss file < <(memory_kb "$pid")
    ((anon > max_anon)) && max_anon=$anon
    ((rss > max_rss)) && max_rss=$rss
    ((file > max_file)) && max_file=$file
  done
  end_ticks=$(cpu_ticks "$pid")
  end=$(date +%s.%N)
  awk -v t="$((end_ticks - start_ticks))" -v hz="$hz" -v s="$start" -v e="$end" \
    -v a="$max_anon" -v r="$max_rss" -v f="$max_file" \
    'BEGIN { printf "%.2f %.1f %.1f %.1f\n", 100 * t / hz / (e - s), a / 1024, r / 1024, f / 1024 }'
}

record_has() { "$bin/scriva-phone" --db "$url" --mobile "$1" show | grep -q "\"$2\": \"$3\""; }
window_state_is() { xprop -id "$1" WM_STATE | grep -q "window state: $2"; }

twm -f "$root/tests/fixtures/x11/twmrc" >"$work/twm.log" 2>&1 &
pids+=($!)

bash "$root/tests/fixtures/rtdb/start.sh" "$work/db" >/dev/null
url=$(cat "$work/db/url")
printf '{"apiKey": "bench-key", "appId": "1:2:web:3", "messagingSenderId": "12", "projectId": "scriva-bench",
  "databaseURL": "%s"}\n' "$url" >"$work/scriva.json"

# One run of the program in BIN: prints three lines "CPU% private-MB RSS-MB files-MB".
run() {
  local bin=$1 keep=$2 mobile=$3 config="$work/config-$3" pid window
  mkdir -p "$config/Tarvena"
  printf '[General]\nuser_mobile=%s\n' "$mobile" >"$config/Tarvena/Scriva.conf"
  "$bin/scriva-phone" --db "$url" --mobile "$mobile" register
  XDG_CONFIG_HOME=$config SCRIVA_KEEP_ANIMATIONS=$keep "$bin/scriva" --config "$work/scriva.json" \
    >"$work/scriva-$mobile.log" 2>&1 &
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

builds=("$bin")
names=("this")
[ -z "$baseline" ] || { builds+=("$baseline"); names+=("baseline"); }
notes=()
for b in "${!builds[@]}"; do
  run "${builds[$b]}" 0 "91234000$((71 + 2 * b))" >"$work/stopped-$b"
  run "${builds[$b]}" 1 "91234000$((72 + 2 * b))" >"$work/kept-$b"
  grep -aq SCRIVA_KEEP_ANIMATIONS "${builds[$b]}/data/app.so" ||
    notes+=("note: ${names[$b]} does not read SCRIVA_KEEP_ANIMATIONS, so both of its columns ran the same program")
done

states=("home screen, disconnected" "connected, minimised, polling" "connected, visible, pulse running")
echo "scriva footprint: ${span} s per state on Xvfb + twm, local session database, phone simulator"
echo "CPU: % of one core from utime+stime; private: largest RssAnon (anonymous resident pages, what"
echo "Windows' Task Manager shows); RSS: largest VmRSS, in brackets its largest file-backed part (RssFile)"
echo "this:     $bin"
[ -z "$baseline" ] || echo "baseline: $baseline"
printf '%-34s %-9s %-38s %s\n' "state" "build" "animations stop (shipped)" "animations kept running"
columns=$(printf '%8s  %10s  %15s' "CPU" "private" "RSS (files)")
printf '%-34s %-9s %-38s %s\n' "" "" "$columns" "$columns"
row() {  # CPU private RSS files
  printf '%6s %%  %7s MB  %5s (%4s) MB' "$1" "$2" "$3" "$4"
}
for i in 0 1 2; do
  for b in "${!builds[@]}"; do
    mapfile -t stopped <"$work/stopped-$b"
    mapfile -t kept <"$work/kept-$b"
    label=""
    ((b == 0)) && label=${states[$i]}
    printf '%-34s %-9s ' "$label" "${names[$b]}"
    row ${stopped[$i]}
    printf '  '
    row ${kept[$i]}
    echo
  done
done
echo "targets: < 1 % of a core minimised and polling, <= 2 % visible with the pulse; RSS <= 60 MB in every state"
for n in "${notes[@]}"; do echo "$n"; done
