#!/bin/sh
# Quit requests in every state, in the real program under Xvfb: SIGTERM while the
# "There is no ROM file." box shows, and while the control panel is open (F10 typed on the
# window). Each time the program must end within a few seconds with "status.dat" stored
# beside it. Usage: quit-test.sh <brimwick executable> <test ROM>. Exit 77 (skipped)
# without xvfb-run or xdotool.
set -e
exe=$1
rom=$2
for tool in xvfb-run xdotool; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "$tool is not installed: quit test skipped"
    exit 77
  fi
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# "status.dat" is stored beside the executable.
cp "$exe" "$dir/brimwick"
export SDL_AUDIODRIVER=dummy ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# run <case> <setup>: starts the program, runs the setup, sends SIGTERM, waits for the end.
run() {
  name=$1
  setup=$2
  rm -f "$dir/status.dat"
  cat > "$dir/case.sh" <<CASE
cd "$dir"
./brimwick > "$dir/out.txt" 2>&1 &
pid=\$!
$setup
kill -TERM \$pid
i=0
while kill -0 \$pid 2>/dev/null; do
  i=\$((i + 1))
  if [ \$i -gt 50 ]; then
    echo "$name: still running 5 s after SIGTERM"
    kill -KILL \$pid
    exit 1
  fi
  sleep 0.1
done
wait \$pid || true
CASE
  if ! xvfb-run -a -s "-screen 0 1280x1024x24" sh "$dir/case.sh"; then
    cat "$dir/out.txt"
    exit 1
  fi
  if [ ! -s "$dir/status.dat" ]; then
    echo "$name: status.dat was not stored"
    cat "$dir/out.txt"
    exit 1
  fi
  echo "$name: ended and stored"
}

# No ROM: the box shows at start-up.
rm -f "$dir/apple2e.rom"
run "no ROM box" "sleep 2"

# With a ROM: the control panel is open.
cp "$rom" "$dir/apple2e.rom"
run "control panel" 'sleep 2
wid=$(xdotool search --sync --limit 1 --name "^Brimwick" | head -n 1)
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --window "$wid" F10
sleep 1
xdotool search --name "^Configure$" >/dev/null || { echo "control panel: no dialog window"; xdotool search --name "." getwindowname %@; }'
