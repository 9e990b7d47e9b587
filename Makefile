# A thin layer over CMake. `make run` and `make test` are the two commands
# the README promises; the other targets build the same sources in other
# configurations.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build run test clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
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

# --- fuzzing: each harness for FUZZ_SECONDS (on FUZZ_JOBS workers)
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
.PHONY: fuzz
fuzz:
	tests/fuzz/run.sh $(FUZZ_SECONDS) $(FUZZ_JOBS)

# --- software extended backend and the cross build

# --- benchmarks

# --- installing and packaging
