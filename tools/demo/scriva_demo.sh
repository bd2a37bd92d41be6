#!/usr/bin/env bash
# The windowed program from start to close, as a person uses it, on the X
# display in $DISPLAY: Scriva starts with no saved number, the login screen is
# filled in and Login clicked (real pointer and keyboard input through
# xdotool), the phone simulator connects and dictates a few sentences, and
# Scriva types them into an xterm that writes what it receives to a file.
# Screenshots of each screen go to SHOTS_DIR.
# Usage: scriva_demo.sh BIN_DIR DATABASE_URL SHOTS_DIR
#
# Scriva's window is 550x450 with a fixed layout: the points clicked below
# are where the number field and the Login button are; a screen is told by
# the colour of its page (splash white, login light grey, home near-white),
# the splash by its logo in the middle.
set -euo pipefail
bin=$1
url=$2
shots=$3
say() { echo "demo: $*"; }
mobile=9123400001
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$shots"

# A private preference folder (no saved number: the first start shows the
# login screen) and runtime folder (a Scriva you already run is not asked to
# come forward instead).
export XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '{"apiKey": "demo-key", "appId": "1:2:web:3", "messagingSenderId": "12", "projectId": "scriva-demo",
  "databaseURL": "%s"}\n' "$url" >"$work/scriva.json"
phone() { "$bin/scriva-phone" --db "$url" --mobile "$mobile" "$@"; }
shot() { "$bin/scriva-shot" save "$window" "$shots/$1.png" && say "  screenshot $shots/$1.png"; }
wait_page() { "$bin/scriva-shot" wait "$window" 5 5 "$1" 20000 >/dev/null || { echo "demo: $2 did not appear"; exit 1; }; }
wait_record() {
  for _ in $(seq 200); do phone show | grep -q "\"scriva_status\": \"$1\"" && return 0; sleep 0.1; done
  echo "demo: the record never showed scriva_status $1"; phone show; exit 1
}
click() { xdotool mousemove --sync --window "$window" "$1" "$2" click 1; }

xterm -u8 -geometry 80x10+0+0 -title "target" -e sh -c "stty raw -echo && touch '$work/ready' && exec cat > '$work/typed'" &
pids+=($!)
for _ in $(seq 100); do [ -f "$work/ready" ] && break; sleep 0.1; done

say "the phone registers $mobile in the session database at $url"
phone register

say "Scriva starts"
"$bin/scriva" --config "$work/scriva.json" >"$work/scriva.log" 2>&1 &
scriva=$!
pids+=("$scriva")
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --pid "$scriva" --name '^Scriva$' 2>/dev/null | head -n 1) || true
  [ -n "${window:-}" ] && break
  sleep 0.1
done
[ -n "${window:-}" ] || { echo "demo: no Scriva window"; cat "$work/scriva.log"; exit 1; }
"$bin/scriva-shot" wait "$window" 275 175 '!#ffffff' 20000 >/dev/null || { echo "demo: the splash screen stayed empty"; exit 1; }
say "the splash screen"
shot 1-splash

wait_page '#f1f3f1' "the login screen"
say "the login screen: the number typed into the field"
click 275 277
xdotool type --delay 60 "$mobile"
shot 2-login
say "Login clicked"
click 275 348
wait_page '#fafafa' "the home screen"
wait_record Homepage
say "the home screen, the phone on its home page"
shot 3-home-disconnected

say "the phone connects"
phone state connectCom
wait_record "Typing Mood"
sleep 0.5  # the status card has turned green: let the pulse show
shot 4-home-connected

target=$(xdotool search --sync --name '^target$' | head -n 1)
xdotool windowactivate --sync "$target" 2>/dev/null || xdotool windowfocus --sync "$target"
texts=("नमस्ते, आज मौसम बहुत अच्छा है।" "मी आज बाजारात जाणार आहे." "Scriva types what you say." "Done 👍🏽")
say "the phone dictates ${#texts[@]} texts (Hindi, Marathi, English, emoji), each once the one before is taken"
phone say "${texts[@]}"
expected=""
for t in "${texts[@]}"; do expected+="$t "; done
for _ in $(seq 200); do
  [ "$(cat "$work/typed")" = "$expected" ] && break
  sleep 0.1
done
actual=$(cat "$work/typed")
phone state Background
wait_record Homepage

say "the xterm received: [$actual]"
say "the session record now: $(phone show | tr -d '\n' | tr -s ' ')"
if [ "$actual" != "$expected" ]; then
  echo "demo: typed text differs"
  echo "expected: [$expected]"
  echo "actual:   [$actual]"
  exit 1
fi
say "typed exactly, once each, in order; screenshots in $shots"
