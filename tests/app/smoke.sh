#!/usr/bin/env bash
# smoke.sh <program> <screen-grab> <play-button.png> <slide-colour> <artefact-folder>
# Run by the smoke test on a display and a session bus of its own (inside
# xvfb-run and dbus-run-session): starts the program, presses Play as a user
# would, waits for the first slide in the preview, saves the window, quits
# with Ctrl+Q and reports each step on a line of its own.
#
# Each wait is bounded by time, not by a count of tries (on a busy machine each
# look at the screen takes longer), and every command by what is left of one
# budget, so the run ends and says where it stood well before the test stops
# waiting for it (PW_SMOKE_BUDGET seconds, 110 by default).
set -u
app=$1 grab=$2 play=$3 colour=$4 out=$5
budget=${PW_SMOKE_BUDGET:-110}

"$app" >"$out/smoke-program.log" 2>&1 &
pid=$!

# Ends the program: asked first, then killed if it does not go.
stop_program() {
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 20); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
finish() { echo "$1"; stop_program; exit 1; }

# bounded <most seconds> <command...>: the command, for at most that long and
# at most what is left of the budget.
bounded() {
  local most=$1 left=$((budget - SECONDS))
  shift
  [ "$left" -gt 0 ] || return 124
  [ "$left" -lt "$most" ] && most=$left
  timeout -k 2 "$most" "$@"
}
# until_within <seconds> <command...>: tries the command until it succeeds or
# the time (or the budget) is up.
until_within() {
  local deadline=$((SECONDS + $1))
  shift
  [ "$deadline" -gt "$budget" ] && deadline=$budget
  while [ "$SECONDS" -lt "$deadline" ]; do
    "$@" && return 0
    sleep 0.25
  done
  return 1
}

win=$(bounded 30 xdotool search --sync --onlyvisible --name '^Pellwick$' 2>/dev/null | head -1)
[ -n "$win" ] || finish "NO-WINDOW"
echo "WINDOW $win"

# The window fades in and the preview pane opens a second later.
at=""
find_play() { at=$(bounded 20 "$grab" find "$play"); }
until_within 30 find_play || finish "NO-PLAY-BUTTON"
echo "PLAY $at"
sleep 1.5
bounded 10 xdotool mousemove $at click 1 || finish "NO-CLICK"

until_within 40 bounded 20 "$grab" colour "$colour" 3000 || finish "NO-SLIDE"
echo "SLIDE"
sleep 1.8 # the first change is over
geometry=$(bounded 10 xdotool getwindowgeometry --shell "$win") || finish "NO-GEOMETRY"
eval "$geometry"
bounded 20 "$grab" save "$out/smoke-main-window.png" "$X" "$Y" "$WIDTH" "$HEIGHT" && echo "SCREENSHOT"
# The next slide comes three seconds after the first: a few looks at the
# change in the preview (its lower left part of the window).
sleep 1.0
for i in 1 2 3 4 5 6; do
  bounded 20 "$grab" save "$out/smoke-transition-$i.png" "$X" $((Y + HEIGHT - 260)) 260 236
  sleep 0.25
done

bounded 10 xdotool windowfocus --sync "$win" 2>/dev/null
bounded 10 xdotool key --clearmodifiers ctrl+q || finish "NO-KEY"
program_gone() { ! kill -0 "$pid" 2>/dev/null; }
# A program that does not go: where its threads stand, for the report.
stacks() {
  command -v gdb >/dev/null || return 0
  bounded 30 gdb -q -batch -p "$pid" -ex "thread apply all bt 16" >"$out/smoke-stacks.txt" 2>&1
}
until_within 20 program_gone || { stacks; finish "STILL-RUNNING"; }
wait "$pid"
echo "EXIT $?"
