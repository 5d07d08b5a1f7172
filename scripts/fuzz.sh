#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UBSan, and runs each
# briefly (FUZZ_SECONDS, 30 by default). Outside the normal g++ build; CI calls it.
set -euo pipefail
cd "$(dirname "$0")/.."

CXX=${FUZZ_CXX:-clang++}
SECONDS_EACH=${FUZZ_SECONDS:-30}
OUT=${FUZZ_BUILD:-build-fuzz}
if ! command -v "$CXX" >/dev/null 2>&1; then
  echo "fuzz.sh: $CXX is missing (scripts/deps.sh installs clang)" >&2
  exit 1
fi
mkdir -p "$OUT"

flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -Isrc)
platform=(src/platform/Archive.cpp src/platform/File.cpp src/platform/String.cpp src/platform/Object.cpp)
disk=(src/cards/DiskImage.cpp src/cards/DiskImageDos.cpp src/cards/DiskImagePo.cpp
      src/cards/DiskImageNib.cpp src/cards/DiskDrive.cpp src/cards/HDDImage.cpp)

echo "== build disk_image_fuzz"
"$CXX" "${flags[@]}" fuzz/DiskImageFuzz.cpp "${disk[@]}" "${platform[@]}" -o "$OUT/disk_image_fuzz"

echo "== run disk_image_fuzz for ${SECONDS_EACH}s"
mkdir -p "$OUT/corpus/disk_image"
# Seeds: every extension and size, with a nibble prologue and catalog-like bytes.
for e in 0 1 2 3 4 5 6 7; do
  for z in 0 1 2 3 4 5 6 7; do
    printf "\\x0$e\\x0$z\\x0$((z & 1))\\xd5\\xaa\\x96\\xff\\xfe\\xaa\\xab\\x0e\\x11\\xd5\\xaa\\xad\\x96" \
      > "$OUT/corpus/disk_image/seed_${e}_${z}"
  done
done
"$OUT/disk_image_fuzz" -max_total_time="$SECONDS_EACH" -max_len=8192 -print_final_stats=1 \
  "$OUT/corpus/disk_image" 2>&1 | tail -n 20

# "status.dat" through the main frame's load: needs the machine's libraries, so a CMake
# build of its own with clang; the seeds are real saved states the target stores itself.
echo "== build status_file_fuzz"
cmake -S . -B "$OUT/status" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRIMWICK_SANITIZE=fuzzer-no-link,address,undefined -DBRIMWICK_FUZZ=ON -DBRIMWICK_BENCH=OFF >/dev/null
cmake --build "$OUT/status" -j "$(nproc)" --target brimwick_status_fuzz
echo "== run status_file_fuzz for ${SECONDS_EACH}s"
mkdir -p "$OUT/corpus/status_file"
BRIMWICK_STATUS_SEEDS="$OUT/corpus/status_file" "$OUT/status/brimwick_status_fuzz" -runs=0 >/dev/null 2>&1
ls "$OUT/corpus/status_file"/every_card.dat >/dev/null
"$OUT/status/brimwick_status_fuzz" -max_total_time="$SECONDS_EACH" -max_len=262144 -print_final_stats=1 \
  "$OUT/corpus/status_file" 2>&1 | tail -n 20
