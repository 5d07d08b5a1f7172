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
  [core]="platform video sound"
  [video]="platform core"
  [sound]="platform core"
  [input]="platform core"
  [cards]="platform core input sound video"
  [dialogs]="platform core video sound cards input"
  [shell]="platform core video sound cards input dialogs"
)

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
      fi
    done < <(sed -n 's/^#include "\([a-z]*\/[^"]*\)".*/\1/p' "$file")
  done
done
exit $status
