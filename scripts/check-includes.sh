#!/usr/bin/env bash
# Checks the include arrows between the folders of src/: every #include "folder/..." in a
# folder must be one of the arrows listed here. A new arrow is a change of structure:
# update docs/ARCHITECTURE.md and this list together.
set -euo pipefail
cd "$(dirname "$0")/../src"

# folder: the folders its files may include (besides its own).
declare -A allowed=(
  [platform]=""
  [platform/sdl]="platform"
  [base]="platform"
  [core]="platform base video sound"
  [video]="platform base core"
  [sound]="platform base core"
  [input]="platform base core"
  [cards]="platform base core input sound video"
  [dialogs]="platform base core video sound cards input"
  [shell]="platform base core video sound cards input dialogs"
)
# The devices reach the machine only through these headers of core (the global machine, the
# cards' seam, the card-kind table, the keyboard latch the capture thread feeds); all else a
# device needs is in base.
machine_entries="core/AppleClock.h core/MachineServices.h core/CardKinds.h core/Keyboard.h"
devices="video sound input cards"

status=0
for dir in "${!allowed[@]}"; do
  for file in "$dir"/*.h "$dir"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r target; do
      # platform/sdl/X names the SDL host; anything else is the first path component.
      case "$target" in
        platform/sdl/*) to=platform/sdl ;;
        *) to=${target%%/*} ;;
      esac
      [ "$to" = "$dir" ] && continue
      [ "$dir" = platform ] && [ "$to" = platform/sdl ] && { echo "$file includes $target"; status=1; continue; }
      ok=0
      for a in ${allowed[$dir]}; do [ "$a" = "$to" ] && ok=1; done
      if [ $ok = 0 ]; then
        echo "$file includes $target: $dir may not include $to"
        status=1
      elif [ "$to" = core ] && [[ " $devices " == *" $dir "* ]] && [[ " $machine_entries " != *" $target "* ]]; then
        echo "$file includes $target: a device reaches the machine only through $machine_entries"
        status=1
      fi
    done < <(sed -n 's/^#include "\([a-z]*\/[^"]*\)".*/\1/p' "$file")
  done
done
exit $status
