# A virtual screen for a machine without a display, sourced by scripts/main.sh and the viewer test:
# Xvfb with openbox on it, x11vnc serving it and noVNC (through websockify) showing it in a browser,
# all bound to 127.0.0.1. The VNC server asks for a password made new for each screen, which only
# the printed address carries: another user of the machine reaches the port but not the screen.
# `vscreen_start` sets DISPLAY, VSCREEN_URL, VSCREEN_VNC_PORT and VSCREEN_PIDS; `vscreen_stop` ends
# exactly the processes it started. Needs the packages of scripts/setup-deps.sh.

VSCREEN_PIDS=()
VSCREEN_DIR=

# A TCP port nobody listens on now, preferring `wanted`. Probed as websockify and x11vnc bind
# (SO_REUSEADDR), so a port whose last connection is still closing counts as free.
vscreen_free_port() {
  /usr/bin/python3 - "$1" <<'EOF'
import socket, sys
def free(p):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(("127.0.0.1", p))
        return s.getsockname()[1]
    except OSError:
        return 0
    finally:
        s.close()
print(free(int(sys.argv[1])) or free(0))
EOF
}

# Waits until something listens on 127.0.0.1:port (or `seconds` pass).
vscreen_wait_port() {
  local port=$1 seconds=${2:-20} i
  for ((i = 0; i < seconds * 20; ++i)); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "virtual-screen: nothing listens on port $port after ${seconds}s" >&2
  return 1
}

# Waits until a top-level window whose name starts with `title` is mapped on $DISPLAY, while
# process `pid` (when given) runs.
vscreen_wait_window() {
  local title=$1 seconds=${2:-30} pid=${3:-} i
  for ((i = 0; i < seconds * 10; ++i)); do
    # Read whole first: grep -q ending early would fail the pipe under pipefail.
    grep -qF "\"$title" <<<"$(xwininfo -root -tree 2>/dev/null)" && return 0
    if [[ -n $pid ]] && ! kill -0 "$pid" 2>/dev/null; then
      echo "virtual-screen: the program ended before its window \"$title...\" showed" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "virtual-screen: no window \"$title...\" after ${seconds}s" >&2
  return 1
}

# Usage: vscreen_start [vnc port] [viewer port]   (taken when free, else any free port)
vscreen_start() {
  local vnc_port viewer_port display
  VSCREEN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vscreen.XXXXXX")
  mkfifo "$VSCREEN_DIR/displayfd"
  # -displayfd picks a free display number and writes it once the server accepts clients.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$VSCREEN_DIR/displayfd" \
    >"$VSCREEN_DIR/xvfb.log" 2>&1 &
  VSCREEN_PIDS+=($!)
  if ! read -r -t 20 display <"$VSCREEN_DIR/displayfd" || [[ -z $display ]]; then
    echo "virtual-screen: Xvfb did not start:" >&2
    cat "$VSCREEN_DIR/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=:$display
  # A plain, non-compositing window manager: frames, focus and stacking as on a desktop.
  openbox --sm-disable >"$VSCREEN_DIR/openbox.log" 2>&1 &
  VSCREEN_PIDS+=($!)

  vnc_port=$(vscreen_free_port "${1:-5900}")
  # VNC passwords are 8 characters; the file is in our own folder (mode 700).
  local password
  password=$(/usr/bin/python3 -c 'import secrets, string
print("".join(secrets.choice(string.ascii_letters + string.digits) for _ in range(8)))')
  x11vnc -storepasswd "$password" "$VSCREEN_DIR/passwd" >/dev/null 2>&1
  x11vnc -display "$DISPLAY" -rfbport "$vnc_port" -localhost -listen 127.0.0.1 -noipv6 \
    -rfbauth "$VSCREEN_DIR/passwd" -forever -shared -quiet >"$VSCREEN_DIR/x11vnc.log" 2>&1 &
  VSCREEN_PIDS+=($!)
  vscreen_wait_port "$vnc_port" || return 1

  viewer_port=$(vscreen_free_port "${2:-6080}")
  websockify --web /usr/share/novnc "127.0.0.1:$viewer_port" "127.0.0.1:$vnc_port" \
    >"$VSCREEN_DIR/websockify.log" 2>&1 &
  VSCREEN_PIDS+=($!)
  vscreen_wait_port "$viewer_port" || return 1
  VSCREEN_VNC_PORT=$vnc_port
  VSCREEN_URL="http://127.0.0.1:$viewer_port/vnc.html?autoconnect=1&resize=scale&password=$password"
}

vscreen_stop() {
  local pid
  for pid in "${VSCREEN_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${VSCREEN_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  VSCREEN_PIDS=()
  [[ -n $VSCREEN_DIR ]] && rm -rf "$VSCREEN_DIR"
  VSCREEN_DIR=
}
