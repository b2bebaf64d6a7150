#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tockel need.
# Only packages that are missing are fetched, so a second run is quick.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libsqlite3-dev libjpeg62-turbo-dev libsimpleini-dev
  libjpeg-turbo-progs libvips-tools
  libxcb1-dev libxcb-randr0-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly
  gstreamer1.0-plugins-bad gstreamer1.0-libav gstreamer1.0-tools timgm6mb-soundfont
  xvfb xauth trayer xdotool x11-utils dbus-x11 libglib2.0-bin gsettings-desktop-schemas
  desktop-file-utils appstream librsvg2-bin imagemagick sqlite3 fonts-liberation faketime tzdata
  libqt6dbus6 dbus-daemon python3-dbus python3-gi sway qt6-wayland grim
  clang libclang-rt-dev clang-format
  # Reading the Windows program's Jet database (libmdb), and mdb-export for the tests' fixtures.
  libmdb3 mdbtools-dev mdbtools
  # The desktops of the end-to-end suite: XFCE, LXQt, MATE and LXDE.
  dbus-daemon dconf-cli dconf-gsettings-backend libglib2.0-dev libx11-dev
  xfdesktop4 xfce4-panel xfwm4 xfconf xfce4-notifyd
  pcmanfm-qt lxqt-panel openbox
  caja mate-panel marco mate-desktop-common mate-settings-daemon-common
  pcmanfm lxpanel
  # Plasma 5.27 on X11 and on Wayland (KWin, kded5 as the StatusNotifier watcher, plasmashell).
  kwin-x11 kwin-wayland plasma-workspace plasma-desktop kded5 qtwayland5 kactivitymanagerd
  # GNOME Shell on Wayland with the AppIndicator extension (gjs runs the Shell's notification
  # service) and Cinnamon, for their end-to-end runs.
  gnome-shell gnome-shell-extension-appindicator gjs gnome-screenshot cinnamon
  # Reading the windows' texts in the end-to-end runs (the accessibility bus and its client).
  at-spi2-core python3-pyatspi
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # Unpacking without a sync per file: a failed install is simply run again.
  $SUDO apt-get install -y -qq --no-install-recommends -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
fi
