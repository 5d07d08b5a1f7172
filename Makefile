# The README's two commands: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo

.PHONY: all deps configure build run test bench clean

all: build

deps:
	./scripts/deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DBRIMWICK_WERROR=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program reads apple2e.rom from the folder it starts in: the repository's root when
# the user has put a ROM there, else build/run with our own test ROM; either holds the demo
# disk as demo.dsk (scripts/run-folder.sh).
run: build
	@dir=$$(./scripts/run-folder.sh $(BUILD)) && cd "$$dir" && exec $(abspath $(BUILD))/brimwick

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD)
