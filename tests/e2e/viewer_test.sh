#!/usr/bin/env bash
# The main job's screen in a browser: on a virtual screen of its own (scripts/virtual-screen.sh,
# as scripts/main.sh starts it without a display) Color.exe opens an image of one marker colour,
# and headless chromium loading the noVNC viewer page must show that image in the workspace's
# left pane; a key typed into the page then answers the workspace's first-run question.
# The Wine prefix is the test's own (made on the first run): a wineserver shared with other tests
# would keep its desktop process on this test's screen, which ends with the test.
# Usage: [VIEWER_SHOT=FILE.png] viewer_test.sh COLOR_EXE LANGUAGE_DIR WINEPREFIX SOURCE_DIR
set -euo pipefail
color_exe=$1 language_dir=$2 prefix=$3 source_dir=$4
for tool in Xvfb openbox x11vnc websockify chromium xwininfo convert; do
  command -v "$tool" >/dev/null || { echo "viewer_test: $tool is missing (scripts/setup-deps.sh installs it)" >&2; exit 1; }
done
[[ -f /usr/share/novnc/vnc.html ]] || { echo "viewer_test: novnc is missing (scripts/setup-deps.sh)" >&2; exit 1; }

source "$source_dir/scripts/virtual-screen.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/viewer-test.XXXXXX")
color_pid=
export WINEPREFIX=$prefix WINEDEBUG=-all
cleanup() {
  if [[ -n $color_pid ]]; then kill "$color_pid" 2>/dev/null || true; wait "$color_pid" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
  vscreen_stop
  rm -rf "$work"
}
trap cleanup EXIT
# A port whose last connection is still closing (TIME_WAIT on the listening side) is free for
# websockify, so the probe must take it rather than move to another port.
closing=$(/usr/bin/python3 - <<'EOF'
import socket
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(1)
client = socket.create_connection(server.getsockname())
conn, _ = server.accept()
conn.close()        # the side that closes first keeps the port in TIME_WAIT
client.close()
port = server.getsockname()[1]
server.close()
print(port)
EOF
)
[[ $(vscreen_free_port "$closing") == "$closing" ]] ||
  { echo "viewer_test: port $closing, still closing, was taken for busy" >&2; exit 1; }

vscreen_start 0 0
if [[ ! -f $prefix/system.reg ]]; then
  mkdir -p "$prefix"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi

# A program folder of its own, and a 400 x 300 exchange file of one colour.
marker=24,200,96
mkdir -p "$work/program/Language"
cp "$color_exe" "$work/program/"
cp "$language_dir"/*.ini "$work/program/Language/"
/usr/bin/python3 - "$work/program/image.tmp" "$marker" <<'EOF'
import struct, sys
w, h = 400, 300
rgb = bytes(int(v) for v in sys.argv[2].split(","))
with open(sys.argv[1], "wb") as f:
    f.write(b"PSPF" + struct.pack("<8i", 32, 3, 0, 0, w, h, w * 3, 3) + rgb * (w * h))
EOF

# No stored settings: a first run, which asks its question over the window.
wine reg delete 'HKCU\SOFTWARE\Chromira Plugin' /f >/dev/null 2>&1 || true
wine "$work/program/Color.exe" "$(winepath -w "$work/program/image.tmp")" &
color_pid=$!
vscreen_wait_window "Chromira Plugin 3" 90 "$color_pid"
# The question's window is captioned exactly so.
question_shown() { grep -qF '"Chromira Plugin"' <<<"$(xwininfo -root -tree)"; }
for ((i = 0; i < 300; ++i)); do question_shown && break; sleep 0.1; done
question_shown || { echo "viewer_test: no first-run question" >&2; exit 1; }

# The VNC server offers no way in without the password (RFB security type 1 is "None").
/usr/bin/python3 - "$VSCREEN_VNC_PORT" <<'EOF' || { echo "viewer_test: the VNC server lets anyone in" >&2; exit 1; }
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
version = s.recv(12)
s.sendall(b"RFB 003.008\n")
count = s.recv(1)[0]
types = s.recv(count) if count else b""
print("viewer_test: VNC security types", list(types))
sys.exit(0 if count and 1 not in types else 1)
EOF
[[ $VSCREEN_URL == *password=* ]] || { echo "viewer_test: the address carries no password" >&2; exit 1; }

# The pane shows the image at 1:1; the viewer scales the screen to the browser's window.
# The browser's last screenshot is kept in $VIEWER_SHOT when that is set.
shot=${VIEWER_SHOT:-$work/viewer.png}
# "n" is the No button's mnemonic.
/usr/bin/python3 "$source_dir/tests/e2e/viewer_check.py" "$VSCREEN_URL" "$shot" "$marker" 400 300 60 n
for ((i = 0; i < 100; ++i)); do question_shown || exit 0; sleep 0.1; done
echo "viewer_test: the key typed in the browser did not reach the workspace" >&2
exit 1
