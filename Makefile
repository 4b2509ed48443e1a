# Quick start: `make demo` runs the main job, `make test` runs every test.
# Both install what they need (through apt-get) when it is missing.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build demo test test-linux test-sanitize test-windows bench fuzz clean

all: build

deps:
	@tools/install-deps.sh

build: deps
	cmake --preset linux
	cmake --build --preset linux -j$(JOBS)

demo: deps
	@tools/demo.sh

test: deps
	@tools/run-tests.sh

test-linux: deps
	@tools/run-tests.sh linux

test-sanitize: deps
	@tools/run-tests.sh linux-sanitize

test-windows: deps
	@tools/run-tests.sh windows

bench: build
	build/linux/bin/engine_bench

# Every libFuzzer target for FUZZ_SECONDS seconds each (clang, preset fuzz).
FUZZ_SECONDS ?= 60
fuzz: deps
	@tools/run-fuzzers.sh $(FUZZ_SECONDS)

clean:
	rm -rf build demo-out
