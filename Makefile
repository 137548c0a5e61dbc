# The two commands of the README: `make run` and `make test`. Both install
# what is missing, configure and build first.

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Where `make install` puts the programs: the user's own folder by default.
PREFIX ?= $(HOME)/.local

.PHONY: all deps configure build run test install bench bench-sweep fuzz fuzz-check sanitize clean

all: build

deps:
	@bash scripts/setup-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS); \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/Veltra

# The set-up (deps) has installed every tool the tests use: a test that
# finds one missing, or no sound server starting, fails here instead of
# skipping as it does when ctest is run by hand.
test: build
	VELTRA_REQUIRE_TOOLS=1 bash scripts/run-tests.sh $(BUILD_DIR)

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

bench: deps
	cmake -S . -B $(BUILD_DIR)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRA_BUILD_BENCH=ON -DVELTRA_BUILD_TESTS=OFF
	cmake --build $(BUILD_DIR)-bench -j $(JOBS)
	@for b in $(BUILD_DIR)-bench/bin/bench_*; do echo "== $$b"; $$b; done

# The scaling benchmarks, each size beside its reference (see bench/README.md).
bench-sweep: deps
	scripts/bench-sweep.sh $(BUILD_DIR)-bench

fuzz: deps
	CXX=clang++ cmake -S . -B $(BUILD_DIR)-fuzz -G Ninja -DVELTRA_BUILD_FUZZ=ON -DVELTRA_BUILD_TESTS=OFF
	cmake --build $(BUILD_DIR)-fuzz -j $(JOBS) --target fuzz_targets
	bash scripts/run-fuzz-corpus.sh $(BUILD_DIR)-fuzz

# What `make fuzz` compiles, checked with clang without building it: the
# only build that uses clang cannot break unseen (CI runs this).
fuzz-check: deps
	bash scripts/clang-syntax-check.sh $(BUILD_DIR)-clang-check

sanitize:
	$(MAKE) test BUILD_DIR=$(BUILD_DIR)-asan CMAKE_FLAGS="-DVELTRA_SANITIZE=ON"

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(BUILD_DIR)-fuzz $(BUILD_DIR)-clang-check $(BUILD_DIR)-asan
