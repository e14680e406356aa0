#!/usr/bin/env bash
# smoke.sh <program> <screen-grab> <play-button.png> <slide-colour> <artefact-folder>
# Run by the smoke test on a display and a session bus of its own (inside
# xvfb-run and dbus-run-session): starts the program, presses Play as a user
# would, waits for the first slide in the preview, saves the window, quits
# with Ctrl+Q and reports each step on a line of its own.
set -u
app=$1 grab=$2 play=$3 colour=$4 out=$5

"$app" >"$out/smoke-program.log" 2>&1 &
pid=$!
finish() { echo "$1"; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; exit 1; }

win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Pellwick$' 2>/dev/null | head -1)
[ -n "$win" ] || finish "NO-WINDOW"
echo "WINDOW $win"

# The window fades in and the preview pane opens a second later.
at=""
for _ in $(seq 1 40); do
  at=$("$grab" find "$play") && break
  sleep 0.25
done
[ -n "$at" ] || finish "NO-PLAY-BUTTON"
echo "PLAY $at"
sleep 1.5
xdotool mousemove $at click 1

seen=0
for _ in $(seq 1 120); do
  if "$grab" colour "$colour" 3000; then seen=1; break; fi
  sleep 0.25
done
[ $seen -eq 1 ] || finish "NO-SLIDE"
echo "SLIDE"
sleep 1.8 # the first change is over
eval "$(xdotool getwindowgeometry --shell "$win")"
"$grab" save "$out/smoke-main-window.png" "$X" "$Y" "$WIDTH" "$HEIGHT" && echo "SCREENSHOT"
# The next slide comes three seconds after the first: a few looks at the
# change in the preview (its lower left part of the window).
sleep 1.0
for i in 1 2 3 4 5 6; do
  "$grab" save "$out/smoke-transition-$i.png" "$X" $((Y + HEIGHT - 260)) 260 236
  sleep 0.25
done

xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers ctrl+q
for _ in $(seq 1 60); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
if kill -0 "$pid" 2>/dev/null; then finish "STILL-RUNNING"; fi
wait "$pid"
echo "EXIT $?"
