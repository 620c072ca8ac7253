# Thin wrapper around CMake: `make` builds into build/, `make test` runs the suite.
BUILD   ?= build
TYPE    ?= RelWithDebInfo
# What install and package ship: the release preset without the suite, profile-guided
# unless PGO=OFF (for a compiler other than GCC).
SHIP    ?= build-ship
PGO     ?= ON
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX  ?= /usr/local

.PHONY: all deps test-deps build ship test test-pgo demo bench fuzz sanitize install package clean

all: build

# Each step first checks what it needs (commands on PATH, pkg-config modules); only what is
# missing is installed, from Debian's packages where apt-get is, else named in one message.
deps:
	@sh scripts/install-deps build

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(TYPE)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Built twice: instrumented, trained on generated pages, then with the counts (cmake/Pgo.cmake).
# Configured every time, so that a PGO= given now is the one built.
ship: deps
	cmake --preset release -B $(SHIP) -DQV_BUILD_TESTS=OFF -DQV_PGO=$(PGO)
	cmake --build $(SHIP) -j $(JOBS)

# The suite also lints the man pages, checks a package, compares -b with parse5, crawls a local
# site, runs the fan-out recipes and holds -R against Node's URL: those tools too.
test-deps:
	@sh scripts/install-deps build docs package test

test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The suite on the release preset's profile-guided build, in build-preset-release/.
test-pgo: test-deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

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
	@sh scripts/install-deps build fuzz docs package test
	@sh scripts/sanitize-test

# The programs to $(PREFIX)/bin, their pages to $(PREFIX)/share/man/man1;
# DESTDIR=/some/stage puts the whole tree below a staging directory.
install: ship
	DESTDIR="$(DESTDIR)" cmake --install $(SHIP) --prefix "$(abspath $(PREFIX))"

# $(SHIP)/qvtools_<version>_<arch>.deb, installing to /usr.
package: ship
	@sh scripts/install-deps package
	cd $(SHIP) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SHIP) build-*
