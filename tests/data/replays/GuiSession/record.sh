#!/usr/bin/env bash
# Records the GUI session of this folder again: Greenvale in a window under
# Xvfb at real time, driven by xdotool (a click on a serf, a right click on
# another, a drag over the serfs, right clicks on the ground and where a serf
# stood), with -RECORDGUI and the user script here, which notes every game
# second where the units stand. Writes Session.grp and LiveNotes.bin (the options
# database with the notes) here.
#   record.sh <game folder, e.g. build/game/game> <qninspect>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
game=$(cd "$1" && pwd)
inspect=$2
home=$(mktemp -d "${TMPDIR:-/tmp}/qn-guisession.XXXXXX")
user="$home/docs/THE DORVAINS - Ashgrove"
mkdir -p "$user/Script" "$home/run" "$home/reg"
cp "$here/UserScript.lua" "$user/Script/"
display=:$((200 + $$ % 500))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; [ -n "${QN_KEEP:-}" ] || rm -rf "$home"' EXIT
sleep 2
export DISPLAY=$display
(cd "$game" && env HOME="$home" XDG_DOCUMENTS_DIR="$home/docs" XDG_RUNTIME_DIR="$home/run" \
  QN_REGISTRY_DIR="$home/reg" LANG=C QN_QUIT_AFTER_TURNS=200 \
  bin/DorvainsAshgrove -MAP:Greenvale -RECORDGUI -AUTOSHUTDOWN:600) &
gamepid=$!
echo "home: $home" >&2

# The last game second the user script noted.
second() {
  "$inspect" "$user/Data/GDB.bin" 2>/dev/null | grep -A4 '"LastSecond"' | sed -n 's/.*(float \(.*\))/\1/p' | head -1
}
wait_second() {
  until [ "$(second)" ] && [ "$(second)" -ge "$1" ]; do
    kill -0 "$gamepid" || { echo "the game ended early" >&2; exit 1; }
    sleep 0.2
  done
}

# The game runs full screen: screen points are window points.
at() { xdotool mousemove "$1" "$2"; sleep 0.15; }
click() { echo "$(date +%T.%N): button $1 at $2, $3" >&2; at "$2" "$3"; xdotool click "$1"; sleep 0.3; }

# The camera has settled on the serfs by second 4 (the screen points below
# are where it shows them then).
wait_second 5
click 1 443 400        # Serf1_1
click 3 396 372        # a right click on Serf1_3
sleep 0.5
at 370 340             # a rectangle over Serf1_2 and Serf1_3
xdotool mousedown 1
for step in 1 2 3; do at $((370 + 37 * step)) $((340 + 17 * step)); done
xdotool mouseup 1
sleep 0.3
click 3 610 470        # ground: they walk there
sleep 0.5
click 3 443 400        # a right click where Serf1_1 stood
wait "$gamepid"
cp "$(ls -t "$user/Temp/Replays/"*.grp | head -1)" "$here/Session.grp"
cp "$user/Data/GDB.bin" "$here/LiveNotes.bin"
