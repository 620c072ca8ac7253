# Thin wrapper around CMake: `make` builds into build/, `make test` runs the suite.
BUILD   ?= build
TYPE    ?= RelWithDebInfo
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX  ?= /usr/local

.PHONY: all deps build test demo bench fuzz sanitize install package clean

all: build

deps:
	@sh scripts/install-deps build

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(TYPE)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@sh examples/demo $(BUILD)

bench: build
	@sh scripts/install-deps bench
	@sh bench/run $(BUILD)

# FUZZ_SECONDS bounds each target's run (default 60).
fuzz:
	@sh scripts/install-deps build fuzz
	@sh fuzz/run

# The whole suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@sh scripts/install-deps build fuzz
	@sh scripts/sanitize-test

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	@sh scripts/install-deps package
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-*
