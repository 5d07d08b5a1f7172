#!/usr/bin/env bash
# The folder `make run` starts the program in, made ready, printed on the standard output
# (what it did goes to the standard error). Run from the repository's root; $1 is the build
# folder (default: build).
# - The user's own apple2e.rom in the root: the root. Otherwise <build>/run, with our own
#   test ROM copied there as apple2e.rom.
# - Either gets a copy of the demo disk as demo.dsk when it has none, so the README's first
#   steps find it under that name; a copy already there is kept, with what was written to it.
set -euo pipefail
build=${1:-build}
if [ -f apple2e.rom ]; then
  dir=.
else
  dir=$build/run
  mkdir -p "$dir"
  cp "$build/test-apple2e.rom" "$dir/apple2e.rom"
  echo "Brimwick: no apple2e.rom here, starting with our own test ROM ($dir/apple2e.rom)." >&2
fi
if [ ! -e "$dir/demo.dsk" ]; then
  cp "$build/demo.dsk" "$dir/demo.dsk"
  echo "Brimwick: the demo disk copied to $dir/demo.dsk." >&2
fi
cd "$dir" && pwd
