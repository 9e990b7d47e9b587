# A thin layer over CMake. `make run` and `make test` are the two commands
# the README promises; the other targets build the same sources in other
# configurations.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build run test clean

all: build

# The stamp is made only when the configure succeeded, so a configure that
# failed (GoogleTest missing, say) is run again by the next make.
$(BUILD)/configured.stamp:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	@touch $@

build: $(BUILD)/configured.stamp
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/floodeval examples/example.dat example-report.txt
	@cat example-report.txt

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build build-*

# --- sanitizers: the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer
.PHONY: test-sanitize
test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS=-DFLOODEVAL_SANITIZE=ON

# --- ThreadSanitizer: the suite with the record layer's threads watched for
# races. Death tests run the test program afresh (a fork does not mix with
# the sanitizer's threads). The integer-divide trap's test is left out: the
# sanitizer holds back the synchronous signal from the handler.
.PHONY: test-threads
test-threads:
	$(MAKE) build BUILD=build-tsan CMAKE_FLAGS=-DFLOODEVAL_SANITIZE_THREADS=ON
	cd build-tsan && GTEST_DEATH_TEST_STYLE=threadsafe TSAN_OPTIONS=halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -E R6003

# --- fuzzing: each harness for FUZZ_SECONDS (on FUZZ_JOBS workers)
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
.PHONY: fuzz
fuzz:
	tests/fuzz/run.sh $(FUZZ_SECONDS) $(FUZZ_JOBS)

# --- software extended backend and the cross build
# `make test-soft`: the whole suite with the software extended backend on
# this machine, the differential test against the x87 included.
# `make test-arm`: a cross build for 64-bit ARM Linux, with GoogleTest built
# for it from the system's sources; the tests run under qemu-user. The
# example and install checks run the program from CMake scripts, which
# cannot go through the emulator, and are left out there.
ARM_BUILD ?= build-arm
ARM_PACKAGES = g++-aarch64-linux-gnu qemu-user googletest
ARM_TOOLCHAIN = $(CURDIR)/cmake/aarch64-linux-gnu.cmake

.PHONY: test-soft test-arm test-nothreads
test-soft:
	$(MAKE) test BUILD=build-soft CMAKE_FLAGS="-DFLOODEVAL_SOFT_EXTENDED=ON $(CMAKE_FLAGS)"

# `make test-nothreads`: the whole suite in a build without the record
# layer's pipeline threads, as single-threaded targets build it.
test-nothreads:
	$(MAKE) test BUILD=build-nothreads CMAKE_FLAGS="-DFLOODEVAL_THREADS=OFF $(CMAKE_FLAGS)"

test-arm:
	@missing=""; for p in $(ARM_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi
	cmake -S /usr/src/googletest -B $(ARM_BUILD)/googletest -DCMAKE_TOOLCHAIN_FILE=$(ARM_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX=$(CURDIR)/$(ARM_BUILD)/googletest/install
	cmake --build $(ARM_BUILD)/googletest -j $(JOBS) --target install
	cmake -S . -B $(ARM_BUILD)/floodeval -DCMAKE_TOOLCHAIN_FILE=$(ARM_TOOLCHAIN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DGTest_DIR=$(CURDIR)/$(ARM_BUILD)/googletest/install/lib/cmake/GTest $(CMAKE_FLAGS)
	cmake --build $(ARM_BUILD)/floodeval -j $(JOBS)
	cd $(ARM_BUILD)/floodeval && ctest --output-on-failure -j $(JOBS) -E '^(example|install)[.]'

# --- browser: the pages the program writes, opened in Debian's headless
# Chromium and driven over the DevTools protocol by puppeteer-core (from
# npm, locked in tests/browser; no browser is downloaded). What it needs is
# installed when missing.
.PHONY: browser-deps test-browser
browser-deps:
	@missing=""; dpkg -s chromium >/dev/null 2>&1 || missing=chromium; \
	command -v node >/dev/null && command -v npm >/dev/null || missing="$$missing nodejs npm"; \
	if [ -n "$$missing" ]; then \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing </dev/null; \
	fi
	cd tests/browser && { [ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund; }

test-browser: build wasm browser-deps
	node tests/browser/export_page_test.mjs $(abspath $(BUILD))/app/floodeval
	node tests/browser/web_page_test.mjs $(CURDIR)/$(WASM_BUILD)/web/index.html

# --- benchmarks
# Microbenchmarks of the hot paths, then the whole run against the
# `dd bs=1024` floor and the default build against one without threads
# (bench/whole_run.sh lists its knobs), then the export options against
# the plain run and the page in the browser (bench/exports.sh). Own build
# folders; nothing here is part of `make test`.
# What it needs beyond the build is installed when missing (as root, no
# questions asked).
BENCH_PACKAGES = libbenchmark-dev valgrind python3 util-linux
.PHONY: bench bench-deps
bench-deps:
	@missing=$$(for p in $(BENCH_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

bench: bench-deps browser-deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLOODEVAL_BENCH=ON -DFLOODEVAL_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	cmake -S . -B build-bench-sync -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLOODEVAL_TESTS=OFF -DFLOODEVAL_THREADS=OFF $(CMAKE_FLAGS)
	cmake --build build-bench-sync -j $(JOBS) --target floodeval
	build-bench/bench/hot_paths_bench
	bench/whole_run.sh build-bench build-bench-sync
	bench/exports.sh build-bench

# --- installing and packaging
# `make install PREFIX=...` (default /usr/local; DESTDIR is honoured) installs
# the program, its manual page and the examples from the default build.
# `make package` builds the Debian package in its own folder, and
# `make test-install` checks that package's fields and contents and runs what
# it installs.
PREFIX ?= /usr/local
PKG_BUILD ?= build-pkg

.PHONY: install uninstall package test-install
# The list of what was installed is kept apart from the build's own
# install_manifest.txt, which the tests' installs into scratch folders
# write as well.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
	cp $(BUILD)/install_manifest.txt $(BUILD)/installed-files.txt

# Removes what the last `make install` from this build installed, DESTDIR
# honoured, and the folders of floodeval's own that are left empty.
uninstall:
	cmake -DMANIFEST=$(BUILD)/installed-files.txt -P cmake/uninstall.cmake

package:
	cmake -S . -B $(PKG_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLOODEVAL_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(PKG_BUILD) -j $(JOBS)
	rm -f $(PKG_BUILD)/floodeval_*.deb
	cd $(PKG_BUILD) && cpack -G DEB
	@ls $(PKG_BUILD)/floodeval_*.deb

test-install: package
	@dpkg -s lintian >/dev/null 2>&1 || { apt-get update && \
	  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends lintian </dev/null; }
	tests/install/check_package.sh $(PKG_BUILD)/floodeval_*.deb

# --- WebAssembly and the page
# `make wasm`: build-wasm/floodeval.js, the program for node with the
# module inside, and build-wasm/web/index.html, the page with its own
# module inside, from Debian's emscripten. `make test-wasm`: the library
# stand-ins' test under node, then every golden case through node from a
# driver built for this machine (node reaches the host's files and
# devices, and standard input answers the prompts).
# `make test-browser` also opens that page from disk in headless Chromium
# (tests/browser/web_page_test.mjs).
# `make bench-wasm`: a 100,000-case deck under node against the native
# build (bench/wasm_run.sh).
# `make serve`: the page on a local static server (SERVE_PORT), for a
# browser that refuses to run it from disk.
WASM_BUILD = build-wasm
WASM_PACKAGES = emscripten nodejs googletest
WASM_TOOLCHAIN = $(CURDIR)/cmake/emscripten.cmake
SERVE_PORT ?= 8019

.PHONY: wasm test-wasm wasm-deps serve bench-wasm
wasm-deps:
	@missing=""; for p in $(WASM_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing </dev/null; \
	fi

# GoogleTest built for WebAssembly from the system's sources, as for ARM.
$(WASM_BUILD)/googletest/install:
	cmake -S /usr/src/googletest -B $(WASM_BUILD)/googletest -DCMAKE_TOOLCHAIN_FILE=$(WASM_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON \
	  -DCMAKE_INSTALL_PREFIX=$(CURDIR)/$@
	cmake --build $(WASM_BUILD)/googletest -j $(JOBS) --target install

wasm: wasm-deps $(WASM_BUILD)/googletest/install
	cmake -S . -B $(WASM_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(WASM_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release -DFLOODEVAL_TESTS=ON \
	  -DGTest_DIR=$(CURDIR)/$(WASM_BUILD)/googletest/install/lib/cmake/GTest $(CMAKE_FLAGS)
	cmake --build $(WASM_BUILD) -j $(JOBS)

test-wasm: wasm
	cd $(WASM_BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(WASM_BUILD)/host -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DFLOODEVAL_GOLDEN_PROGRAM=$(CURDIR)/$(WASM_BUILD)/tests/floodeval-emulated
	cmake --build $(WASM_BUILD)/host -j $(JOBS) --target golden_tests
	cd $(WASM_BUILD)/host && ctest --output-on-failure -j $(JOBS) -R '^Cases/Golden'

serve: wasm
	@echo "The page: http://127.0.0.1:$(SERVE_PORT)/index.html (Ctrl-C stops the server)"
	cd $(WASM_BUILD)/web && python3 -m http.server --bind 127.0.0.1 $(SERVE_PORT)

bench-wasm: build wasm
	bench/wasm_run.sh $(BUILD)/app/floodeval $(WASM_BUILD)/floodeval.js
