#!/bin/sh
# The whole program's CPU use per thread, from /proc, over 10 seconds under Xvfb, with the
# machine running at real speed (the smoke run powers it on) in a window at 1x, at 2x, in
# full screen, and powered off. Not a test: a measurement for the budget goals (our own
# threads together under 5 % of one core at 1x and 2x, under 1 % powered off).
# Usage: cpu-budget.sh <brimwick executable> <ROM> [seconds] [screen WxH]
set -e
exe=$(readlink -f "$1")
rom=$(readlink -f "$2")
secs=${3:-10}
size=${4:-1280x1024}
hz=$(getconf CLK_TCK)
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 77; }
dir=$(mktemp -d)
xpid=
trap 'kill $xpid 2>/dev/null; rm -rf "$dir"' EXIT
disp=:$((90 + $$ % 100))
Xvfb $disp -screen 0 ${size}x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
sleep 1
cp "$rom" "$dir/apple2e.rom"

# Ticks of every thread of $1: "tid name ticks" lines.
ticks() {
  for t in /proc/$1/task/*; do
    [ -r "$t/stat" ] || continue
    # Fields after the name in parentheses: utime is the 14th, stime the 15th.
    # A thread may end while it is read.
    ctx=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status" 2>/dev/null) || continue
    sed -E 's/^([0-9]+) \((.*)\) (.*)$/\1 \2\t\3/' "$t/stat" 2>/dev/null |
      awk -F'\t' -v ctx="$ctx" '{split($2, f, " "); n = $1; sub(/^[0-9]+ /, "", n); gsub(/ /, "_", n);
                   split($1, a, " "); print a[1], n, f[12] + f[13], ctx}'
  done
}

# run <label> <command id or empty> <power on: 1/0>
run() {
  label=$1
  cmd=$2
  on=$3
  cd "$dir"
  if [ "$on" = 1 ]; then
    env BRIMWICK_SMOKE_SECONDS=$((secs + 4)) ${cmd:+BRIMWICK_SMOKE_COMMAND=$cmd} SDL_AUDIODRIVER=dummy \
      TMPDIR="$dir" DISPLAY=$disp "$exe" >/dev/null 2>&1 &
  else
    env SDL_AUDIODRIVER=dummy DISPLAY=$disp "$exe" >/dev/null 2>&1 &
  fi
  pid=$!
  sleep 2
  ticks $pid >"$dir/a"
  sleep "$secs"
  ticks $pid >"$dir/b"
  if [ "$on" = 1 ]; then wait $pid || true; else kill $pid; wait $pid 2>/dev/null || true; fi
  echo "== $label: % of one core over $secs s"
  awk -v hz="$hz" -v secs="$secs" '
    NR == FNR { start[$1] = $3; sw[$1] = $4; next }
    { d = $3 - start[$1]; pc = 100.0 * d / hz / secs; name[$1] = $2; use[$1] = pc
      waits[$1] = ($4 - sw[$1]) / secs
      if ($2 == "brimwick" || $2 ~ /^Apple/ || $2 ~ /^DI/) own += pc; else other += pc }
    END { for (t in use) if (use[t] > 0.05 || waits[t] > 5)
            printf "  %-18s %6.2f %%  %7.0f sleeps/s\n", name[t], use[t], waits[t]
          printf "  our threads        %6.2f %%\n  other threads      %6.2f %%\n", own, other }' "$dir/a" "$dir/b"
}

run "window 1x" "" 1
run "window 2x" 32788 1
run "full screen" 32787 1
run "powered off" "" 0
