#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UBSan (FUZZ_JOBS
# compilers at once), and runs each briefly (FUZZ_SECONDS, 30 by default). Outside the
# normal g++ build; CI calls it after the build, whose demo disk (build/demo.dsk, or
# FUZZ_IMAGE) seeds the disk targets.
set -euo pipefail
cd "$(dirname "$0")/.."

CXX=${FUZZ_CXX:-clang++}
SECONDS_EACH=${FUZZ_SECONDS:-30}
OUT=${FUZZ_BUILD:-build-fuzz}
JOBS=${FUZZ_JOBS:-$(nproc)}
IMAGE=${FUZZ_IMAGE:-build/demo.dsk}
if ! command -v "$CXX" >/dev/null 2>&1; then
  echo "fuzz.sh: $CXX is missing (scripts/deps.sh installs clang)" >&2
  exit 1
fi
mkdir -p "$OUT"

# No vptr check: the targets link the cards without the machine class (no type info for it).
flags=(-std=c++20 -g1 -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all -Isrc)
platform=(src/platform/Archive.cpp src/platform/File.cpp src/platform/String.cpp src/platform/Object.cpp
          src/platform/Clock.cpp)
disk=(src/cards/DiskImage.cpp src/cards/DiskImageDos.cpp src/cards/DiskImagePo.cpp
      src/cards/DiskImageNib.cpp src/cards/DiskDrive.cpp src/cards/HDDImage.cpp src/cards/DiskFileIo.cpp
      src/cards/DiskSyncer.cpp src/cards/DiskWriter.cpp src/core/MachineServices.cpp fuzz/NoMachine.cpp)

# Each source compiled once, $JOBS at a time; the targets link what they share.
compile() {  # sources...
  local pids=() s
  mkdir -p "$OUT/obj"
  for s in "$@"; do
    "$CXX" "${flags[@]}" -c "$s" -o "$OUT/obj/$(basename "${s%.cpp}").o" &
    pids+=($!)
    if [ ${#pids[@]} -ge "$JOBS" ]; then
      wait "${pids[0]}"
      pids=("${pids[@]:1}")
    fi
  done
  for s in "${pids[@]}"; do wait "$s"; done
}

build() {  # name source
  echo "== build $1"
  local objs=() s
  for s in "$2" "${disk[@]}" "${platform[@]}"; do objs+=("$OUT/obj/$(basename "${s%.cpp}").o"); done
  "$CXX" "${flags[@]}" "${objs[@]}" -o "$OUT/$1"
}

echo "== compile the disk targets"
compile fuzz/DiskImageFuzz.cpp fuzz/DiskDriveFuzz.cpp fuzz/HddImageFuzz.cpp "${disk[@]}" "${platform[@]}"

run() {  # name max_len
  echo "== run $1 for ${SECONDS_EACH}s"
  "$OUT/$1" -max_total_time="$SECONDS_EACH" -max_len="$2" -print_final_stats=1 "$OUT/corpus/$1" 2>&1 | tail -n 20
  # libFuzzer's status is that of the pipe's first command.
  return "${PIPESTATUS[0]}"
}

build disk_image_fuzz fuzz/DiskImageFuzz.cpp
build disk_drive_fuzz fuzz/DiskDriveFuzz.cpp
build hdd_image_fuzz fuzz/HddImageFuzz.cpp

# Seeds. disk_image_fuzz: every extension and size, with a nibble prologue and catalog-like
# bytes, and tracks of the real image under each extension (byte 1 bit 3: the body is the
# file).
mkdir -p "$OUT/corpus/disk_image_fuzz" "$OUT/corpus/disk_drive_fuzz" "$OUT/corpus/hdd_image_fuzz"
for e in 0 1 2 3 4 5 6 7; do
  for z in 0 1 2 3 4 5 6 7; do
    printf "\\x0$e\\x0$z\\x0$((z & 1))\\xd5\\xaa\\x96\\xff\\xfe\\xaa\\xab\\x0e\\x11\\xd5\\xaa\\xad\\x96" \
      > "$OUT/corpus/disk_image_fuzz/seed_${e}_${z}"
  done
done
if [ -f "$IMAGE" ]; then
  for e in 0 2 4; do
    for t in 0 1 17; do
      { printf "\\x0$e\\x08\\x00"; dd if="$IMAGE" bs=4096 skip="$t" count=1 status=none; } \
        > "$OUT/corpus/disk_image_fuzz/real_${e}_${t}"
    done
  done
else
  echo "fuzz.sh: no $IMAGE: the disk targets run on random images" >&2
fi
# disk_drive_fuzz: programs of (operation, argument) pairs on the real image: motor on, steps
# out and back, writes, failures on and off, motor stops, ejects, the paired drive.
printf '\x00\x05\x01\x00\x03\x00\x02\x02\x3f\x04\x0d\x00\x01\x01\x02\x02\x10\x05\x00\x07\x00' \
  > "$OUT/corpus/disk_drive_fuzz/dsk_limit"
printf '\x01\x05\x01\x02\x20\x04\x01\x00\x09\x01\x04\x02\x30\x06\x01\x04\x00\x06\x01\x08\x01' \
  > "$OUT/corpus/disk_drive_fuzz/po_nospace"
printf '\x02\x05\x01\x00\x01\x00\x02\x02\x3f\x04\x02\x00\x04\x02\x11\x09\x00\x04\x00\x07\x01' \
  > "$OUT/corpus/disk_drive_fuzz/nib_ioerror"
# hdd_image_fuzz: each kind of path, and a unit's section as stored.
for k in 0 1 2 3 4 5; do
  printf "\\x0$k\\x00\\x01\\x02" > "$OUT/corpus/hdd_image_fuzz/kind_$k"
done
printf '\x00\x10/tmp/x.hdv\x00\x00\x00\x00\x00\x00' > "$OUT/corpus/hdd_image_fuzz/section"

export BRIMWICK_FUZZ_IMAGE="$IMAGE"
run disk_image_fuzz 8192
run disk_drive_fuzz 4096
run hdd_image_fuzz 1024

# "status.dat" through the main frame's load: needs the machine's libraries, so a CMake
# build of its own with clang; the seeds are real saved states the target stores itself.
echo "== build status_file_fuzz"
cmake -S . -B "$OUT/status" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_CXX_FLAGS_FUZZ="-O1 -g1" \
  -DBRIMWICK_SANITIZE=fuzzer-no-link,address,undefined -DBRIMWICK_FUZZ=ON -DBRIMWICK_BENCH=OFF >/dev/null
cmake --build "$OUT/status" -j "$JOBS" --target brimwick_status_fuzz
echo "== run status_file_fuzz for ${SECONDS_EACH}s"
mkdir -p "$OUT/corpus/status_file"
BRIMWICK_STATUS_SEEDS="$OUT/corpus/status_file" "$OUT/status/brimwick_status_fuzz" -runs=0 >/dev/null 2>&1
ls "$OUT/corpus/status_file"/every_card.dat >/dev/null
"$OUT/status/brimwick_status_fuzz" -max_total_time="$SECONDS_EACH" -max_len=262144 -print_final_stats=1 \
  "$OUT/corpus/status_file" 2>&1 | tail -n 20
exit "${PIPESTATUS[0]}"
