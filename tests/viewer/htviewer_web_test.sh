#!/bin/bash
# htviewer --web on|off: a page whose sheet and picture sit on a server that accepts connections and never answers
# is on the screen ("ready") with the web on and off, and the server is never reached (a message's fetch goes to no
# loopback address); a value other than on and off is a usage error.
# usage: htviewer_web_test.sh HTVIEWER
set -u
viewer=$1
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$viewer" "$work/none.html" --web maybe > "$work/usage" 2>&1
[ $? = 2 ] || fail "--web maybe is not a usage error"
grep -q -- '--web on|off' "$work/usage" || fail "the usage does not name --web"

# The silent server: counts the connections it accepts into a file and answers none of them.
python3 - "$work/accepted" > "$work/port" <<'PY' &
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
print(s.getsockname()[1], flush=True)
held = []
while True:
    c, _ = s.accept()
    held.append(c)
    open(sys.argv[1], "a").write("x")
PY
pids+=($!)
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -n 1 "$work/port")
[ -n "$port" ] || fail "the silent server did not start"
cat > "$work/page.html" <<HTML
<link rel=stylesheet href="http://127.0.0.1:$port/s.css"><img src="http://127.0.0.1:$port/p.png"><p>message</p>
HTML
for web in on off; do
  "$viewer" "$work/page.html" --size 300x200 --web $web --log > "$work/log-$web" 2>&1 &
  pid=$!
  pids+=($pid)
  for _ in $(seq 100); do grep -q '^ready' "$work/log-$web" && break; sleep 0.1; done
  grep -q '^ready' "$work/log-$web" || fail "htviewer --web $web did not show"
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
done
[ ! -e "$work/accepted" ] || fail "the loopback server was reached"
echo "ok"
