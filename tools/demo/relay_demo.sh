#!/usr/bin/env bash
# End to end, on a private X server: the phone simulator writes texts into the
# session database, scriva-relay takes them and types them into a focused
# xterm running `cat`, whose file must then hold exactly the texts, each
# followed by a space, with line breaks made spaces.
# Usage (under with-xvfb.sh): relay_e2e.sh BIN_DIR   with $SCRIVA_TEST_RTDB_STATE set.
set -euo pipefail
bin=$1
url=$2
say() { echo "demo: $*"; }
mobile=9123400001
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

printf '{"databaseURL": "%s"}\n' "$url" >"$work/scriva.json"
phone() { "$bin/scriva-phone" --db "$url" --mobile "$mobile" "$@"; }

xterm -u8 -geometry 100x20+0+0 -e sh -c "stty raw -echo && touch '$work/ready' && exec cat > '$work/typed'" &
pids+=($!)
for _ in $(seq 100); do [ -f "$work/ready" ] && break; sleep 0.1; done
window=$(xdotool search --sync --class xterm | head -n 1)
xdotool windowfocus --sync "$window"

say "the phone registers $mobile in the session database at $url"
phone register
say "scriva-relay follows the record of $mobile"
"$bin/scriva-relay" --config "$work/scriva.json" --mobile "$mobile" >"$work/relay.log" 2>&1 &
pids+=($!)
say "the phone connects"
phone state connectCom
for _ in $(seq 100); do grep -q "status: Connected" "$work/relay.log" && break; sleep 0.1; done
grep -q "status: Connected" "$work/relay.log" || { echo "relay never saw the phone connect"; cat "$work/relay.log"; exit 1; }

texts=("hello world" "नमस्ते दुनिया" "क्षत्रिय ज्ञान श्री" "emoji 😀 👍🏽 done" $'two\nlines' "last.")
say "the phone dictates ${#texts[@]} texts, each sent once the one before is taken"
phone say "${texts[@]}"
expected="hello world नमस्ते दुनिया क्षत्रिय ज्ञान श्री emoji 😀 👍🏽 done two lines last. "
for _ in $(seq 100); do
  [ "$(cat "$work/typed")" = "$expected" ] && break
  sleep 0.1
done
actual=$(cat "$work/typed")
phone state Background
record=$(phone show)

if [ "$actual" != "$expected" ]; then
  echo "typed text differs"
  echo "expected: [$expected]"
  echo "actual:   [$actual]"
  cat "$work/relay.log"
  exit 1
fi
echo "$record" | grep -q '"text"' && { echo "a text was left in the record: $record"; exit 1; }
say "status lines of scriva-relay:"
sed 's/^/  /' "$work/relay.log"
say "the xterm received: [$actual]"
say "the session record now: $(echo "$record" | tr -d '\n' | tr -s ' ')"
say "typed exactly, once each, in order"
