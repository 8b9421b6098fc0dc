#!/bin/sh
# wait_for_window.sh COMMAND [ARG...]: runs COMMAND (which builds or starts the program) on the X
# display of $DISPLAY and waits, up to $WAIT_SECONDS (default 600), until the program's main window
# shows, pressing Enter as a person would to close the About box and the first start's messages
# before it. Then ends COMMAND with everything it started and says what it saw; exits 1 when no
# main window of class SHELFLog came.
set -u
limit=${WAIT_SECONDS:-600}
setsid "$@" &
group=$!
main=
waited=0
while [ "$waited" -lt "$limit" ] && kill -0 "$group" 2>/dev/null; do
  main=$(xdotool search --onlyvisible --name '^SHELFLog$' 2>/dev/null | head -n 1)
  [ -n "$main" ] && break
  box=$(xdotool search --onlyvisible --class SHELFLog 2>/dev/null | head -n 1)
  [ -n "$box" ] && xdotool windowfocus --sync "$box" key Return 2>/dev/null
  sleep 1
  waited=$((waited + 1))
done
class=$(xprop -id "${main:-0}" WM_CLASS 2>/dev/null)
kill -- "-$group" 2>/dev/null
wait "$group" 2>/dev/null
case "$class" in
*'"SHELFLog"'*) echo "the program's main window is up ($class)" ;;
*) echo "no main window of class SHELFLog showed (${class:-none})"; exit 1 ;;
esac
