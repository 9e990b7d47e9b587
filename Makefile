# A thin layer over CMake's presets (CMakePresets.json). Each configuration
# is a configure, a build and a test preset of one name, with its own
# binary folder: `cmake --preset soft && cmake --build --preset soft &&
# ctest --preset soft` is `make test-soft`. The targets here add what the
# presets cannot: the packages a configuration needs (installed when
# missing), GoogleTest built for a cross target, the emulators' set-up and
# the checks around the built programs. `make run` and `make test` are the
# two commands the README promises.
# CMAKE_FLAGS is added to every configure; warnings are errors where the
# environment's FLOODEVAL_WERROR is ON (CI sets it): the presets read it,
# and the builds here that are not presets are given it.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
FLOODEVAL_WERROR ?= OFF
# The default preset's folder.
BUILD = build

.PHONY: all build run test clean

all: build

# What every configure needs beyond the compilers, installed when
# missing: dpkg-source (dpkg-dev), with which cmake/debian_source.sh
# unpacks Debian's sources of the workbook's library and zlib, which the
# build compiles (fetched once, at the first configure, into .deps/debian),
# and openpyxl, with which the workbook's test reads workbooks back.
BUILD_PACKAGES = dpkg-dev debian-archive-keyring python3-openpyxl
.PHONY: build-deps
build-deps:
	@missing=$$(for p in $(BUILD_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing </dev/null; \
	fi

# The stamp is made only when the configure succeeded, so a configure that
# failed (GoogleTest missing, say) is run again by the next make, and so is
# one older than the presets.
$(BUILD)/configured.stamp: CMakePresets.json | build-deps
	cmake --preset default $(CMAKE_FLAGS)
	@touch $@

build: $(BUILD)/configured.stamp
	cmake --build --preset default -j $(JOBS)

run: build
	$(BUILD)/app/floodeval examples/example.dat example-report.txt
	@cat example-report.txt

test: build
	ctest --preset default -j $(JOBS)

clean:
	rm -rf build build-*

# --- the C interface's ABI
# `make check-abi`: the shared library of the default build against the
# ABI kept in api/floodeval-abi.xml, with Debian's abigail-tools (abidw,
# abidiff; installed when missing, and a failure when they cannot be):
# anything but added functions fails. `make abi-baseline` records the
# library's ABI there, once the version says what the change is (a new
# major version for a change old callers cannot take).
.PHONY: abi-deps check-abi abi-baseline
abi-deps:
	@command -v abidw >/dev/null && command -v abidiff >/dev/null || { apt-get update && \
	  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends abigail-tools </dev/null; }

check-abi: build abi-deps
	api/check_abi.sh $(BUILD)/api/libfloodeval.so

abi-baseline: build abi-deps
	api/check_abi.sh $(BUILD)/api/libfloodeval.so --baseline

# --- the whole suite in the native configurations
# `make test-sanitize`: under AddressSanitizer and UndefinedBehaviorSanitizer.
# `make test-threads`: under ThreadSanitizer, with every data race watched
# for, the runs on several threads at once among it (many runs, one
# process); the test preset runs death tests in a fresh test program.
# `make test-soft`: with the software extended backend on this machine,
# the differential test against the x87 included.
.PHONY: test-sanitize test-threads test-soft
test-sanitize test-threads test-soft: test-%: build-deps
	cmake --preset $* $(CMAKE_FLAGS)
	cmake --build --preset $* -j $(JOBS)
	ctest --preset $* -j $(JOBS)

# --- fuzzing: each harness for FUZZ_SECONDS (on FUZZ_JOBS workers), or
# those FUZZ_HARNESSES names ("run api").
# `make fuzz-smoke` (run by CI): each harness for FUZZ_SMOKE_SECONDS on
# one worker, failing on any finding; clang is installed when missing, and
# a missing clang is a failure, not a skip.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
FUZZ_SMOKE_SECONDS ?= 5
FUZZ_HARNESSES ?=
.PHONY: fuzz fuzz-smoke
fuzz: build-deps
	BUILD_JOBS=$(JOBS) tests/fuzz/run.sh $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_HARNESSES)

fuzz-smoke: build-deps
	BUILD_JOBS=$(JOBS) tests/fuzz/run.sh $(FUZZ_SMOKE_SECONDS) 1 $(FUZZ_HARNESSES)

# --- the ARM cross build
# `make test-arm`: a cross build for 64-bit ARM Linux (the arm preset),
# with GoogleTest built for it from the system's sources; the tests run
# under qemu-user. The example and install checks run the program from
# CMake scripts, which cannot go through the emulator, and are left out
# there (the test preset).
ARM_BUILD = build-arm
ARM_PACKAGES = g++-aarch64-linux-gnu qemu-user googletest
ARM_TOOLCHAIN = $(CURDIR)/cmake/aarch64-linux-gnu.cmake

.PHONY: test-arm
test-arm: build-deps
	@missing=""; for p in $(ARM_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi
	cmake -S /usr/src/googletest -B $(ARM_BUILD)/googletest -DCMAKE_TOOLCHAIN_FILE=$(ARM_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX=$(CURDIR)/$(ARM_BUILD)/googletest/install
	cmake --build $(ARM_BUILD)/googletest -j $(JOBS) --target install
	cmake --preset arm $(CMAKE_FLAGS)
	cmake --build --preset arm -j $(JOBS)
	ctest --preset arm -j $(JOBS)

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
	node tests/browser/web_page_test.mjs $(CURDIR)/$(WASM_BUILD)/web/index.html $(abspath $(BUILD))/app/floodeval
	node tests/browser/page_worker_test.mjs $(CURDIR)/$(WASM_BUILD)/web

# --- Windows
# `make windows`: a cross build for 64-bit Windows with MinGW-w64 (the
# windows preset), leaving the static program in $(WINDOWS_BUILD)/floodeval.exe.
# `make test-windows`: the unit tests, GoogleTest built for Windows from the
# system's sources, and the whole-program cases, run under Wine. The cases'
# driver is built for this machine and runs the program through Wine; the
# cases that name Linux devices are replaced by Windows counterparts or
# left out, with the reason, in tests/golden-windows. The example and
# install checks run the program from CMake scripts, which cannot go
# through the emulator, and are left out (the worked example is a case).
# `make package-windows`: a zip of the program, the examples, the README,
# the licence, the manual as HTML (rendered from doc/floodeval.1 by
# Debian's groff, installed when missing) and doc/README-windows.txt, both
# texts with CR LF line ends.
# Wine runs in a prefix of the build folder's own, made once, without a
# display or standard input, and with its messages off (the windows test
# preset sets the same).
WINDOWS_BUILD = build-windows
WINDOWS_PACKAGES = g++-mingw-w64-x86-64-posix wine wine64 zip unzip googletest
WINDOWS_TOOLCHAIN = $(CURDIR)/cmake/x86_64-w64-mingw32.cmake
WINEPREFIX_DIR = $(CURDIR)/$(WINDOWS_BUILD)/wineprefix
WINE_ENV = WINEPREFIX=$(WINEPREFIX_DIR) WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= DISPLAY=
WINDOWS_ZIP = $(WINDOWS_BUILD)/floodeval-windows.zip

.PHONY: windows-deps windows test-windows package-windows
windows-deps:
	@missing=""; for p in $(WINDOWS_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing </dev/null; \
	fi

$(WINDOWS_BUILD)/googletest/install/lib/cmake/GTest/GTestConfig.cmake: | windows-deps
	cmake -S /usr/src/googletest -B $(WINDOWS_BUILD)/googletest -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX=$(CURDIR)/$(WINDOWS_BUILD)/googletest/install
	cmake --build $(WINDOWS_BUILD)/googletest -j $(JOBS) --target install

windows: windows-deps build-deps $(WINDOWS_BUILD)/googletest/install/lib/cmake/GTest/GTestConfig.cmake
	cmake --preset windows $(CMAKE_FLAGS)
	cmake --build --preset windows-program -j $(JOBS)
	cp $(WINDOWS_BUILD)/floodeval/app/floodeval.exe $(WINDOWS_BUILD)/floodeval.exe

$(WINEPREFIX_DIR)/system.reg: | windows-deps
	$(WINE_ENV) wineboot --init </dev/null

# The DLLs a Windows program may import: the system's own.
WINDOWS_SYSTEM_DLLS = KERNEL32.dll msvcrt.dll

test-windows: windows $(WINEPREFIX_DIR)/system.reg
	@imports=$$(x86_64-w64-mingw32-objdump -p $(WINDOWS_BUILD)/floodeval.exe | awk '/DLL Name:/ { print $$3 }'); \
	for dll in $$imports; do \
	  case " $(WINDOWS_SYSTEM_DLLS) " in *" $$dll "*) ;; *) echo "floodeval.exe imports $$dll"; exit 1;; esac; \
	done
	cmake --build --preset windows -j $(JOBS)
	ctest --preset windows -j $(JOBS) </dev/null
	cmake -S tests/golden -B $(WINDOWS_BUILD)/golden -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLOODEVAL_WERROR=$(FLOODEVAL_WERROR) \
	  -DFLOODEVAL_GOLDEN_PROGRAM=$(CURDIR)/$(WINDOWS_BUILD)/floodeval/tests/floodeval-emulated \
	  -DFLOODEVAL_GOLDEN_PLATFORM_CASES=$(CURDIR)/tests/golden-windows
	cmake --build $(WINDOWS_BUILD)/golden -j $(JOBS)
	cd $(WINDOWS_BUILD)/golden && $(WINE_ENV) ctest --output-on-failure -j $(JOBS) </dev/null

# The zip's program is stripped of its debugging sections; before the zip
# is shown, the program unpacked from it reproduces the example's report,
# and the manual in it has every section of the page. The page's date of
# rendering is left out, so that the same sources give the same zip.
.PHONY: manual-deps
manual-deps:
	@dpkg -s groff >/dev/null 2>&1 || { apt-get update && \
	  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends groff </dev/null; }

package-windows: windows $(WINEPREFIX_DIR)/system.reg manual-deps
	rm -rf $(WINDOWS_BUILD)/package $(WINDOWS_ZIP)
	mkdir -p $(WINDOWS_BUILD)/package/floodeval/examples
	x86_64-w64-mingw32-strip -o $(WINDOWS_BUILD)/package/floodeval/floodeval.exe $(WINDOWS_BUILD)/floodeval.exe
	groff -mandoc -Thtml -ww doc/floodeval.1 | sed '/^<!-- CreationDate:/d; s/$$/\r/' \
	  > $(WINDOWS_BUILD)/package/floodeval/floodeval.html
	sed 's/$$/\r/' doc/README-windows.txt > $(WINDOWS_BUILD)/package/floodeval/README-windows.txt
	cp README.md $(WINDOWS_BUILD)/package/floodeval/
	test ! -f LICENSE || cp LICENSE $(WINDOWS_BUILD)/package/floodeval/
	find examples -maxdepth 1 -type f -exec cp {} $(WINDOWS_BUILD)/package/floodeval/examples/ \;
	cd $(WINDOWS_BUILD)/package && zip -q -r -X ../floodeval-windows.zip floodeval
	rm -rf $(WINDOWS_BUILD)/package-check && mkdir -p $(WINDOWS_BUILD)/package-check
	cd $(WINDOWS_BUILD)/package-check && unzip -q ../floodeval-windows.zip && cd floodeval/examples && \
	  $(WINE_ENV) wine ../floodeval.exe example.dat check.report </dev/null >/dev/null && cmp check.report example.report
	@for section in $$(sed -n 's/^\.SH "*\([^"]*\)"*$$/\1/p' doc/floodeval.1 | tr ' ' '_'); do \
	  grep -q ">$$(echo $$section | tr '_' ' ')<" $(WINDOWS_BUILD)/package-check/floodeval/floodeval.html || \
	    { echo "floodeval.html lacks the section $$section"; exit 1; }; \
	done
	@unzip -l $(WINDOWS_ZIP)

# --- benchmarks
# Microbenchmarks of the hot paths, then the whole run against the
# `dd bs=1024` floor on every processor and on one (bench/whole_run.sh
# lists its knobs; BENCH_OTHER, a floodeval program such as an older
# build, is timed beside it), then the export options against the plain
# run and the page in the browser (bench/exports.sh), the library's runs
# (bench/library_run.sh), the deck check's memory on a large deck
# (bench/check_memory.sh), --write-deck against a run of the deck it
# writes (bench/write_deck.sh), and --batch of many decks against plain
# runs one after another and through xargs -P, with --compare of two large
# reports (bench/batch_run.sh), then the page of `make wasm` in headless
# Chromium: the example deck from its button to the report on screen, and
# a keystroke in a 15-point case to the page redrawn
# (tests/browser/page_edit_time.mjs). Own build folders; nothing here is
# part of `make test`.
# What it needs beyond the build is installed when missing (as root, no
# questions asked).
BENCH_PACKAGES = libbenchmark-dev valgrind python3 util-linux
.PHONY: bench bench-deps
bench-deps:
	@missing=$$(for p in $(BENCH_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

.PHONY: bench-build bench-windows
bench-build: bench-deps build-deps
	cmake --preset bench $(CMAKE_FLAGS)
	cmake --build --preset bench -j $(JOBS)

BENCH_OTHER ?=
bench: bench-build wasm browser-deps
	build-bench/bench/hot_paths_bench
	bench/whole_run.sh build-bench $(BENCH_OTHER)
	bench/exports.sh build-bench
	bench/library_run.sh build-bench
	bench/check_memory.sh build-bench
	bench/write_deck.sh build-bench
	bench/batch_run.sh build-bench
	node tests/browser/page_edit_time.mjs $(WASM_BUILD)/web/index.html
	$(MAKE) bench-python

# `make bench-python`: floodeval.run in a loop against the C interface's
# loop (bench/api_loop.cpp) and the program as a process, and to_frames()
# on a 10,000-case run (bench/python_run.py), in the build of the wheel.
.PHONY: bench-python
bench-python: bench-deps build-deps python-venv
	cmake --preset python-bench $(PYTHON_CMAKE_FLAGS) $(CMAKE_FLAGS)
	cmake --build --preset python-bench -j $(JOBS)
	$(DEBIAN_VENV)/bin/python bench/python_run.py --deck examples/example.dat \
	  --api-loop $(PYTHON_BUILD)/bench/bench/api_loop --program $(PYTHON_BUILD)/bench/app/floodeval

# `make bench-windows`: the Windows program under Wine beside the Linux
# one on the same deck, for scale (bench/windows_run.sh).
bench-windows: bench-build windows $(WINEPREFIX_DIR)/system.reg
	$(WINE_ENV) bench/windows_run.sh build-bench $(WINDOWS_BUILD)/floodeval.exe

# --- installing and packaging
# `make install PREFIX=...` (default /usr/local; DESTDIR is honoured) installs
# the program, its manual page and the examples from the default build.
# `make package` builds the Debian package in its own folder, and
# `make test-install` checks that package's fields and contents and runs what
# it installs.
PREFIX ?= /usr/local
PKG_BUILD = build-pkg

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

package: build-deps
	cmake --preset pkg $(CMAKE_FLAGS)
	cmake --build --preset pkg -j $(JOBS)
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
# stand-ins' test under node, then the golden cases through node from a
# driver built for this machine (node reaches the host's files and
# devices, and standard input answers the prompts); the few that need
# what a page has no use for are left out, with the reason, in
# tests/golden-wasm/left_out.
# `make test-browser` also opens that page from disk in headless Chromium
# (tests/browser/web_page_test.mjs), and runs the plain golden cases
# through the page's worker script and module under node, all in one
# module (tests/browser/page_worker_test.mjs).
# `make bench-wasm`: a 20,000-case deck under node against the native
# build, and a native build of the software backend beside both
# (bench/wasm_run.sh), then the page in headless Chromium: the time from a
# dropped example deck to its report on screen
# (tests/browser/page_run_time.mjs).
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

wasm: wasm-deps build-deps $(WASM_BUILD)/googletest/install
	cmake --preset wasm $(CMAKE_FLAGS)
	cmake --build --preset wasm -j $(JOBS)

test-wasm: wasm
	ctest --preset wasm -j $(JOBS)
	cmake -S tests/golden -B $(WASM_BUILD)/golden -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLOODEVAL_WERROR=$(FLOODEVAL_WERROR) \
	  -DFLOODEVAL_GOLDEN_PROGRAM=$(CURDIR)/$(WASM_BUILD)/tests/floodeval-emulated \
	  -DFLOODEVAL_GOLDEN_PLATFORM_CASES=$(CURDIR)/tests/golden-wasm
	cmake --build $(WASM_BUILD)/golden -j $(JOBS)
	cd $(WASM_BUILD)/golden && ctest --output-on-failure -j $(JOBS) </dev/null

serve: wasm
	@echo "The page: http://127.0.0.1:$(SERVE_PORT)/index.html (Ctrl-C stops the server)"
	cd $(WASM_BUILD)/web && python3 -m http.server --bind 127.0.0.1 $(SERVE_PORT)

bench-wasm: build wasm browser-deps
	cmake --preset bench-soft $(CMAKE_FLAGS)
	cmake --build --preset bench-soft -j $(JOBS)
	bench/wasm_run.sh $(BUILD)/app/floodeval $(WASM_BUILD)/floodeval.js build-bench-soft/app/floodeval
	node tests/browser/page_run_time.mjs $(WASM_BUILD)/web/index.html

# --- Python
# `make python`: build-python/dist/floodeval-<version>-py3-none-<platform>.whl,
# the package with the shared library inside (the python preset, stripped),
# built by setuptools from python/pyproject.toml, offline and without
# isolation, in a copy of the package (build-python/wheel); python/setup.py
# reads the version and the platform tag from the library. The zip's times
# are fixed, so that the same sources give the same wheel.
# `make test-python`: the wheel installed offline into fresh virtual
# environments, one of Debian's python3 (with the system's pytest, pandas
# and matplotlib; installed when missing) that runs python/tests, and one of
# the python3 first on PATH, when that is another interpreter, that installs
# it with nothing else beside it and runs python/tests/install_check.py.
# `make examples-python`: each example of examples/python in the first.
# The library a Python process loads runs each deck on the caller's thread.
PYTHON_BUILD = build-python
PYTHON_CMAKE_FLAGS ?=
PYTHON ?= python3
DEBIAN_PYTHON = /usr/bin/python3
PYTHON_PACKAGES = python3-venv python3-pytest python3-pandas python3-matplotlib python3-openpyxl
WHEEL_PACKAGES = python3-build python3-setuptools python3-wheel binutils
WHEEL_GLOB = $(PYTHON_BUILD)/dist/floodeval-*.whl
WHEEL_SOURCE = $(PYTHON_BUILD)/wheel
DEBIAN_VENV = $(PYTHON_BUILD)/venv-debian
PATH_VENV = $(PYTHON_BUILD)/venv-path

.PHONY: python python-deps wheel-deps test-python examples-python python-venv
python: wheel-deps build-deps
	cmake --preset python $(PYTHON_CMAKE_FLAGS) $(CMAKE_FLAGS)
	cmake --build --preset python -j $(JOBS)
	rm -rf $(WHEEL_SOURCE) $(WHEEL_GLOB)
	mkdir -p $(WHEEL_SOURCE)/floodeval
	cp python/pyproject.toml python/setup.py python/README.md $(WHEEL_SOURCE)/
	cp python/floodeval/*.py python/floodeval/py.typed $(WHEEL_SOURCE)/floodeval/
	strip --strip-unneeded -o $(WHEEL_SOURCE)/floodeval/libfloodeval.so $(PYTHON_BUILD)/lib/api/libfloodeval.so
	SOURCE_DATE_EPOCH=315532800 $(DEBIAN_PYTHON) -m build --no-isolation --wheel --outdir $(PYTHON_BUILD)/dist $(WHEEL_SOURCE)

wheel-deps:
	@missing=$$(for p in $(WHEEL_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing </dev/null; \
	fi

python-deps:
	@missing=$$(for p in $(PYTHON_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing </dev/null; \
	fi

python-venv: python python-deps
	rm -rf $(DEBIAN_VENV)
	$(DEBIAN_PYTHON) -m venv --system-site-packages $(DEBIAN_VENV)
	$(DEBIAN_VENV)/bin/python -m pip install --quiet --no-index --no-deps $(WHEEL_GLOB)

test-python: python-venv
	cd python/tests && FLOODEVAL_PROGRAM=$(CURDIR)/$(PYTHON_BUILD)/lib/app/floodeval \
	  $(CURDIR)/$(DEBIAN_VENV)/bin/python -m pytest -q -p no:cacheprovider .
	rm -rf $(PATH_VENV)
	@if [ "$$(command -v $(PYTHON))" != "$(DEBIAN_PYTHON)" ]; then \
	  echo "$(PYTHON): $$($(PYTHON) --version)"; \
	  $(PYTHON) -m venv $(PATH_VENV) && \
	  $(PATH_VENV)/bin/python -m pip install --quiet --no-index $(WHEEL_GLOB) && \
	  cd python/tests && $(CURDIR)/$(PATH_VENV)/bin/python install_check.py; \
	fi

examples-python: python-venv
	cd examples/python && for example in *.py; do \
	  echo "== $$example"; MPLBACKEND=Agg $(CURDIR)/$(DEBIAN_VENV)/bin/python $$example $(CURDIR)/$(PYTHON_BUILD)/examples || exit 1; \
	done
