# A desktop's own components on a private X display: sourced by the end-to-end scripts.
#
#   session_begin xfce|lxqt|mate|lxde|lxde-bare   private Xvfb, home, runtime folder, session bus
#   desktop_start wm|panel|drawer                 one component of that desktop (a no-op if it has none)
#   session_spawn LABEL COMMAND...                any other program, logged to $SESSION_DIR/LABEL.log
#   session_stop LABEL                            stops one program and what it started, by pid
#   desktop_setting                               prints the desktop's own wallpaper setting
#   desktop_forget                                the desktop's wallpaper setting as on a new profile
#   session_end                                   stops everything by pid and removes the folder
#   session_start_bus system|session ADDRESS      a private bus daemon of that type (sets bus_address)
#
# Each desktop gets a small panel holding only its tray, so that a new icon is the only thing that
# changes on it.

declare -gA SESSION_PIDS=()
SESSION_ORDER=()
SESSION_DESKTOP=""
SESSION_DIR=""
SESSION_XVFB=""
SESSION_BUS_PID=""

# The pids of a process's descendants, deepest first.
session_descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    session_descendants "$child"
    echo "$child"
  done
}

# Ends a process and its descendants: TERM, then KILL for whatever is still there after a second.
session_kill_tree() {
  local pids p end
  pids="$(session_descendants "$1") $1"
  for p in $pids; do kill -TERM "$p" 2>/dev/null; done
  end=$((SECONDS + 2))
  for p in $pids; do
    while kill -0 "$p" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.1; done
    kill -KILL "$p" 2>/dev/null
  done
  wait "$1" 2>/dev/null
  return 0
}

session_begin() {
  SESSION_DESKTOP="$1"
  SESSION_DIR=$(mktemp -d)
  local fifo="$SESSION_DIR/displayfd" number
  mkfifo "$fifo"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x800x24 3>"$fifo" \
    >"$SESSION_DIR/xvfb.log" 2>&1 &
  SESSION_XVFB=$!
  if ! read -r -t 20 number <"$fifo"; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"

  mkdir -p "$SESSION_DIR/home" "$SESSION_DIR/config" "$SESSION_DIR/data" "$SESSION_DIR/cache" \
    "$SESSION_DIR/run"
  chmod 700 "$SESSION_DIR/run"
  export HOME="$SESSION_DIR/home" XDG_CONFIG_HOME="$SESSION_DIR/config" \
    XDG_DATA_HOME="$SESSION_DIR/data" XDG_CACHE_HOME="$SESSION_DIR/cache" \
    XDG_RUNTIME_DIR="$SESSION_DIR/run" XDG_SESSION_TYPE=x11
  unset WAYLAND_DISPLAY SESSION_MANAGER SWAYSOCK XDG_CURRENT_DESKTOP DESKTOP_SESSION \
    QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION
  # No accessibility bus and no portals: neither belongs to what is tested, and both slow start-up.
  export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0 GSETTINGS_BACKEND=dconf

  local bus
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 \
    --address="unix:path=$SESSION_DIR/run/bus") || return 1
  export DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | sed -n 1p)"
  SESSION_BUS_PID="$(echo "$bus" | sed -n 2p)"

  case "$SESSION_DESKTOP" in
    xfce) export XDG_CURRENT_DESKTOP=XFCE ;;
    lxqt) export XDG_CURRENT_DESKTOP=LXQt ;;
    mate) export XDG_CURRENT_DESKTOP=MATE ;;
    lxde | lxde-bare) export XDG_CURRENT_DESKTOP=LXDE DESKTOP_SESSION=LXDE ;;
    *) echo "unknown desktop $SESSION_DESKTOP" >&2; return 1 ;;
  esac
  session_configure
}

# Writes the desktop's own configuration into the private home: a panel with the tray only, and
# for LXQt a saved centred wallpaper mode, the case that must survive a change.
session_configure() {
  case "$SESSION_DESKTOP" in
    xfce)
      local xml="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
      mkdir -p "$xml"
      cat >"$xml/xfce4-panel.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="icon-size" type="uint" value="16"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
EOF
      ;;
    lxqt)
      mkdir -p "$XDG_CONFIG_HOME/lxqt" "$XDG_CONFIG_HOME/pcmanfm-qt/lxqt"
      cat >"$XDG_CONFIG_HOME/lxqt/panel.conf" <<'EOF'
[General]
__userfile__=true

[panel1]
plugins=statusnotifier, tray
position=Top
desktop=0
panelSize=28

[statusnotifier]
alignment=Right
type=statusnotifier

[tray]
type=tray
EOF
      cat >"$XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf" <<'EOF'
[Desktop]
BgColor=#000000
Wallpaper=
WallpaperMode=center
EOF
      ;;
    mate)
      # The panel's layout lives in dconf: one top panel with the notification area only.
      dconf load /org/mate/panel/ <<'EOF'
[general]
toplevel-id-list=['top']
object-id-list=['notification-area']

[toplevels/top]
orientation='top'
size=26
expand=true

[objects/notification-area]
object-type='applet'
applet-iid='NotificationAreaAppletFactory::NotificationArea'
toplevel-id='top'
position=0
relative-to-edge='end'
locked=true
EOF
      ;;
    lxde | lxde-bare)
      local panels="$XDG_CONFIG_HOME/lxpanel/LXDE/panels"
      mkdir -p "$panels" "$XDG_CONFIG_HOME/pcmanfm/LXDE"
      cat >"$panels/panel" <<'EOF'
Global {
    edge=top
    align=left
    widthtype=percent
    width=100
    height=26
    setdocktype=1
    setpartialstrut=1
}
Plugin {
    type=tray
}
EOF
      cat >"$XDG_CONFIG_HOME/pcmanfm/LXDE/pcmanfm.conf" <<'EOF'
[config]
bm_open_method=0

[volume]
mount_on_startup=0
mount_removable=0
autorun=0
EOF
      ;;
  esac
}

session_spawn() {
  local label="$1"
  shift
  "$@" >>"$SESSION_DIR/$label.log" 2>&1 &
  SESSION_PIDS[$label]=$!
  SESSION_ORDER+=("$label")
}

session_stop() {
  local pid="${SESSION_PIDS[$1]:-}"
  [ -n "$pid" ] && session_kill_tree "$pid"
  unset "SESSION_PIDS[$1]"
  return 0
}

session_running() {
  local pid="${SESSION_PIDS[$1]:-}"
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

# Waits until a window of the class is mapped (at most the given seconds).
session_wait_class() {
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    [ -n "$(xdotool search --onlyvisible --class "$1" 2>/dev/null | head -n 1)" ] && return 0
    sleep 0.2
  done
  return 1
}

# Waits until the bus name has an owner (at most the given seconds).
session_wait_bus_name() {
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true' && return 0
    sleep 0.2
  done
  return 1
}

desktop_start() {
  case "$SESSION_DESKTOP:$1" in
    xfce:wm) session_spawn wm xfwm4 --compositor=off && session_wait_class xfwm4 10 ;;
    xfce:panel) session_spawn panel xfce4-panel && session_wait_class xfce4-panel 20 ;;
    xfce:drawer) session_spawn drawer xfdesktop && session_wait_class xfdesktop 20 ;;
    lxqt:wm | mate:wm | lxde:wm | lxde-bare:wm)
      if [ "$SESSION_DESKTOP" = mate ]; then
        session_spawn wm marco --no-composite && sleep 1
      else
        session_spawn wm openbox && sleep 1
      fi
      ;;
    lxqt:panel) session_spawn panel lxqt-panel && session_wait_class lxqt-panel 20 ;;
    lxqt:drawer)
      session_spawn drawer pcmanfm-qt --desktop --profile=lxqt && session_wait_class pcmanfm-qt 20
      ;;
    mate:panel) session_spawn panel mate-panel && session_wait_class mate-panel 20 ;;
    mate:drawer) session_spawn drawer caja --force-desktop -n && session_wait_class caja 20 ;;
    lxde:panel | lxde-bare:panel)
      session_spawn panel lxpanel --profile LXDE && session_wait_class lxpanel 20
      ;;
    lxde:drawer) session_spawn drawer pcmanfm --desktop --profile LXDE && session_wait_class pcmanfm 20 ;;
    lxde-bare:drawer) return 0 ;;
    *) echo "no $1 for $SESSION_DESKTOP" >&2; return 1 ;;
  esac
  # Give the component a moment to draw after its window appears (DESKTOP_SETTLE seconds).
  sleep "${DESKTOP_SETTLE:-1}"
}

# The desktop's own record of its wallpaper, one "name=value" per line.
desktop_setting() {
  case "$SESSION_DESKTOP" in
    xfce) xfconf-query -c xfce4-desktop -l -v 2>/dev/null | grep -E 'last-image|image-style' ;;
    lxqt) grep -E '^Wallpaper(Mode)?=' "$XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf" 2>/dev/null ;;
    mate)
      echo "picture-filename=$(gsettings get org.mate.background picture-filename 2>/dev/null)"
      echo "picture-options=$(gsettings get org.mate.background picture-options 2>/dev/null)"
      ;;
    lxde) grep -E '^wallpaper(_mode)?=' "$XDG_CONFIG_HOME/pcmanfm/LXDE/desktop-items-0.conf" 2>/dev/null ;;
    lxde-bare) echo "root=$(xprop -root _XROOTPMAP_ID 2>/dev/null)" ;;
  esac
}

desktop_forget() {
  case "$SESSION_DESKTOP" in
    xfce) xfconf-query -c xfce4-desktop -p /backdrop -r -R 2>/dev/null ;;
    lxqt) rm -f "$XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf" ;;
    mate)
      gsettings reset org.mate.background picture-filename
      gsettings reset org.mate.background picture-options
      ;;
    lxde) rm -f "$XDG_CONFIG_HOME/pcmanfm/LXDE/desktop-items-0.conf" ;;
  esac
  return 0
}

# Ends the session at exit, after showing the tail of each of its logs when a check failed
# (the caller's $failed).
session_end_at_exit() {
  trap session_end_showing_logs EXIT
}

session_end_showing_logs() {
  local log
  if [ "${failed:-0}" -gt 0 ] && [ -n "$SESSION_DIR" ]; then
    for log in "$SESSION_DIR"/*.log; do
      [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 30 "$log"; }
    done
  fi
  session_end
}

session_end() {
  local i label
  for ((i = ${#SESSION_ORDER[@]} - 1; i >= 0; i--)); do
    label="${SESSION_ORDER[$i]}"
    [ -n "${SESSION_PIDS[$label]:-}" ] && session_stop "$label"
  done
  [ -n "$SESSION_BUS_PID" ] && session_kill_tree "$SESSION_BUS_PID"
  [ -n "$SESSION_XVFB" ] && session_kill_tree "$SESSION_XVFB"
  SESSION_BUS_PID=""
  SESSION_XVFB=""
  [ -n "$SESSION_DIR" ] && [ -z "${KEEP_SESSION_DIR:-}" ] && rm -rf "$SESSION_DIR"
  return 0
}

# session_start_bus TYPE ADDRESS: a private bus daemon of that type ("system" or "session"; a session
# bus also starts the installed services) with its configuration in $work; sets bus_address and adds
# the daemon's pid to the caller's array "buses".
session_start_bus() {
  local pid
  printf '<busconfig><type>%s</type><listen>%s</listen><auth>EXTERNAL</auth>%s</busconfig>' "$1" "$2" \
    '<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>' \
    >"$work/$1-bus.conf"
  [ "$1" = session ] && sed -i 's|</busconfig>|<standard_session_servicedirs/></busconfig>|' "$work/$1-bus.conf"
  { read -r bus_address; read -r pid; } < <(dbus-daemon --config-file="$work/$1-bus.conf" --fork \
    --print-address=1 --print-pid=1)
  buses+=("$pid")
}
