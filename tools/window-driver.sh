# Shell functions that drive vqclean's window from outside, the way a person would, on an X display: xdotool
# for the mouse and keyboard, the program's window dump ($VQ_WINDOW_DUMP, see platform/linux/API-windows.md)
# for reading controls, ImageMagick for screenshots. Source it from sh or bash; every wait is bounded.
#
#   vq_display DIR [SCREEN]    a virtual X display of its own (Xvfb, SCREEN as 1024x768x24) for what runs next:
#                              DISPLAY and XAUTHORITY set, its files in DIR ($vq_xvfb; the caller ends it)
#   vq_start COMMAND...        start the program in the background ($vq_pid), killed when the script exits
#   vq_main_window [SECONDS]   wait for the main window to show and its dump to be written ($vq_wid)
#   vq_get SELECTOR FIELD      a field of the first dump line holding SELECTOR (id=1195, row=0, class=...)
#   vq_wait SELECTOR FIELD VALUE [SECONDS]   wait until that field has that value
#   vq_row TEXT                the number of the list row showing TEXT
#   vq_click SELECTOR          click the centre of a control, or of a list row's tick box (row=N), at the
#                              scale the program runs at (QT_SCALE_FACTOR); a second click on the same spot
#                              waits out the double-click time first, as a person's would
#   vq_wait_box CAPTION [SECONDS]            wait for a message box with that caption ($vq_box)
#   vq_answer KEY              press a key in the message box $vq_box (Return: its default button)
#   vq_shot FILE [WINDOW...]   screenshot of the screen cropped to the windows given (default $vq_wid)
#   vq_wait_exit [SECONDS]     wait for the program to end, killing it after SECONDS ($vq_exit, 137 if killed)
#   vq_weston DIR [OPTION...]  a headless Weston compositor (DIR its XDG_RUNTIME_DIR; options such as --scale=2)
#                              for what runs next: WAYLAND_DISPLAY set, DISPLAY unset ($vq_compositor)
#   vq_weston_shot FILE        a screenshot of the compositor's whole output
#   vq_xwayland                the X display of Weston's XWayland (started with --xwayland), as :N
#   vq_tree [SECONDS]          the program's accessibility tree as a screen reader reads it (AT-SPI, on the
#                              session bus; the program started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
#   vq_press ROLE NAME [SECONDS]   the first object of the tree with that role and name does its action
#                              (a button's Press, a list row's Toggle): works on any display, Wayland too

vq_display() {
  mkdir -p "$1" || return 1
  # The server chooses a free display and writes its number when it accepts connections (-displayfd), so that
  # servers started at the same moment never pick the same one. Only a client holding the cookie may connect.
  vq_cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  rm -f "$1/Xauthority" "$1/display"
  xauth -q -f "$1/Xauthority" add :0 . "$vq_cookie" 2>/dev/null || return 1
  Xvfb -displayfd 3 -auth "$1/Xauthority" -screen 0 "${2:-1024x768x24}" -nolisten tcp 3>"$1/display" \
    2>"$1/xvfb.log" &
  vq_xvfb=$!
  vq_tries=200
  until [ -s "$1/display" ]; do
    vq_tries=$((vq_tries - 1))
    kill -0 "$vq_xvfb" 2>/dev/null && [ "$vq_tries" -gt 0 ] || { echo "Xvfb did not start (see $1/xvfb.log)" >&2; return 1; }
    sleep 0.1
  done
  export DISPLAY=":$(head -n1 "$1/display")" XAUTHORITY="$1/Xauthority"
  xauth -q add "$DISPLAY" . "$vq_cookie"
}

vq_start() {
  # The program must show on this display: a QT_QPA_PLATFORM=offscreen inherited from a test run would hide it.
  env -u QT_QPA_PLATFORM "$@" &
  vq_pid=$!
  trap 'kill -9 $vq_pid ${vq_compositor:-} 2>/dev/null' EXIT
}

vq_main_window() {
  vq_wid=$(timeout "${1:-30}" xdotool search --sync --onlyvisible --name '^Velmora Q Data-File Cleaning\.\.\.$' | head -1)
  [ -n "$vq_wid" ] && vq_wait id=1195 class Button "${1:-30}"
}

# The first line of the dump whose fields (those before text=) include SELECTOR.
vq_line() {
  vq_want="$1" awk '{
    i = index($0, "text="); head = substr($0, 1, i - 1); sub(/^ */, " ", head)
    if (index(head, " " ENVIRON["vq_want"] " ")) { print; exit }
  }' "$VQ_WINDOW_DUMP" 2>/dev/null
}

vq_row() {
  vq_want="$1" awk '{
    i = index($0, "text=")
    if (substr($0, i + 5) == ENVIRON["vq_want"] && match($0, /row=[0-9]+/)) { print substr($0, RSTART + 4, RLENGTH - 4); exit }
  }' "$VQ_WINDOW_DUMP" 2>/dev/null
}

vq_get() {
  vq_line "$1" | awk -v name="$2" '{
    i = index($0, "text=")
    if (name == "text") { print substr($0, i + 5); exit }
    n = split(substr($0, 1, i - 1), field, " ")
    for (k = 1; k <= n; k++) if (index(field[k], name "=") == 1) { print substr(field[k], length(name) + 2); exit }
  }'
}

vq_wait() {
  vq_tries=$(( ${4:-30} * 20 ))
  while [ "$(vq_get "$1" "$2")" != "$3" ]; do
    vq_tries=$((vq_tries - 1))
    [ "$vq_tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

vq_click() {
  vq_x=$(vq_get "$1" x); vq_y=$(vq_get "$1" y); vq_w=$(vq_get "$1" w); vq_h=$(vq_get "$1" h)
  [ -n "$vq_x" ] && [ -n "$vq_h" ] || return 1
  # The dump places controls in the window's own pixels; Qt draws them QT_SCALE_FACTOR times larger on screen.
  vq_at=$(awk -v x="$vq_x" -v y="$vq_y" -v w="$vq_w" -v h="$vq_h" -v f="${QT_SCALE_FACTOR:-1}" \
    'BEGIN { printf "%d %d", (x + w / 2) * f, (y + h / 2) * f }')
  # Qt and Windows take a second press on the same spot within 400 and 500 ms for a double-click.
  vq_now=$(date +%s%N)
  if [ "$vq_at" = "${vq_clicked_at:-}" ] && [ $((vq_now - vq_clicked_when)) -lt 600000000 ]; then
    sleep "$(awk -v ns=$((600000000 - (vq_now - vq_clicked_when))) 'BEGIN { printf "%.3f", ns / 1e9 }')"
  fi
  xdotool mousemove --window "$vq_wid" $vq_at click 1 || return 1
  vq_clicked_at=$vq_at
  vq_clicked_when=$(date +%s%N)
}

vq_wait_box() {
  vq_box=$(timeout "${2:-30}" xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
  [ -n "$vq_box" ]
}

vq_answer() {
  xdotool windowfocus --sync "$vq_box" key "$1"
}

vq_shot() {
  vq_file=$1
  shift
  [ $# -gt 0 ] || set -- "$vq_wid"
  # The bounding box of the windows, in screen pixels.
  vq_box_geometry=$(for w in "$@"; do
    xdotool getwindowgeometry --shell "$w"
  done | awk -F= '
    /^X=/ { x = $2 } /^Y=/ { y = $2 } /^WIDTH=/ { w = $2 }
    /^HEIGHT=/ { if (!n++ || x < l) l = x; if (n == 1 || y < t) t = y; if (x + w > r) r = x + w; if (y + $2 > b) b = y + $2 }
    END { printf "%dx%d+%d+%d", r - l, b - t, l, t }')
  # Qt paints right after the model changes; a moment lets the last frame reach the screen.
  sleep 0.3
  import -window root "$vq_file.full.png" && convert "$vq_file.full.png" -crop "$vq_box_geometry" +repage "$vq_file"
  vq_status=$?
  rm -f "$vq_file.full.png"
  return $vq_status
}

vq_wait_exit() {
  vq_tries=$(( ${1:-30} * 10 ))
  while kill -0 "$vq_pid" 2>/dev/null && [ "$vq_tries" -gt 0 ]; do
    vq_tries=$((vq_tries - 1))
    sleep 0.1
  done
  kill -9 "$vq_pid" 2>/dev/null
  wait "$vq_pid"
  vq_exit=$?
  trap - EXIT
}

vq_tree() {
  /usr/bin/python3 "${VQ_TOOLS:?the folder of window-driver.sh}/accessibility.py" tree "$@"
}

vq_press() {
  /usr/bin/python3 "${VQ_TOOLS:?the folder of window-driver.sh}/accessibility.py" press "$@"
}

vq_weston() {
  mkdir -p -m 700 "$1" || return 1
  export XDG_RUNTIME_DIR="$1"
  shift
  # Pixman renders the output in memory, so that the screenshooter has pixels to take (--debug lets it).
  weston --backend=headless-backend.so --use-pixman --socket=vq-wayland --idle-time=0 --width=1024 --height=768 \
    --debug "$@" >"$XDG_RUNTIME_DIR/weston.log" 2>&1 &
  vq_compositor=$!
  trap 'kill -9 ${vq_pid:-} $vq_compositor 2>/dev/null' EXIT
  vq_tries=100
  until [ -S "$XDG_RUNTIME_DIR/vq-wayland" ]; do
    vq_tries=$((vq_tries - 1))
    [ "$vq_tries" -gt 0 ] || return 1
    sleep 0.1
  done
  export WAYLAND_DISPLAY=vq-wayland
  unset DISPLAY
}

vq_weston_shot() {
  # The tool writes into the current folder under a name of its own. Frames reach the output a while after the
  # program draws them (a second or more through XWayland): the picture is retaken until two taken a second
  # apart are the same.
  vq_shots=$(mktemp -d) || return 1
  vq_tries=10
  vq_status=1
  while [ "$vq_tries" -gt 0 ]; do
    vq_tries=$((vq_tries - 1))
    (cd "$vq_shots" && timeout 20 weston-screenshooter >/dev/null && mv wayland-screenshot-*.png next.png) || break
    if [ -f "$vq_shots/last.png" ] && cmp -s "$vq_shots/last.png" "$vq_shots/next.png"; then
      mv "$vq_shots/next.png" "$1" && vq_status=0
      break
    fi
    mv "$vq_shots/next.png" "$vq_shots/last.png"
    sleep 1
  done
  rm -rf "$vq_shots"
  return $vq_status
}

vq_xwayland() {
  vq_tries=100
  until grep -q 'xserver listening on display' "$XDG_RUNTIME_DIR/weston.log"; do
    vq_tries=$((vq_tries - 1))
    [ "$vq_tries" -gt 0 ] || return 1
    sleep 0.1
  done
  sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$XDG_RUNTIME_DIR/weston.log" | head -1
}
