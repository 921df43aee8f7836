# make run   : install what is missing, build the program in build/, start it
#              (its notebook in ~/.local/share/zettors; PORTABLE=<folder> runs a
#              portable copy in that folder instead)
# make test  : install what is missing, build in build/, run every test
# make package : build the Debian package build/zettors_<version>_<arch>.deb
# make clean : remove build/ (a notebook in it is kept)
# make bench : build and run the benchmarks, write docs/benchmarks.md (asserts nothing)
# make e2e   : build, then drive the real program in Xvfb; screenshots to docs/screenshots/
# make test-asan : build in build-asan/ with AddressSanitizer and UBSan, run every test
# make fuzz  : build the libFuzzer targets in build-fuzz/ (clang), run each for FUZZ_SECONDS
BUILD ?= build
JOBS  ?= $(shell nproc)
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 1

# Any sanitizer report ends the test with an error. Leak detection stays on:
# the suite runs without a leak report, so none is suppressed.
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: deps configure build run test bench e2e clean test-asan fuzz package

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target zettors
ifdef PORTABLE
	mkdir -p "$(PORTABLE)"
	cp "$(BUILD)/zettors" "$(PORTABLE)/zettors"
	touch "$(PORTABLE)/portable"
	cd "$(PORTABLE)" && ./zettors
else
	$(BUILD)/zettors
endif

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	scripts/run-benchmarks $(BUILD) docs/benchmarks.md

e2e: build
	tests/e2e/run-e2e.sh $(BUILD) docs/screenshots

# -O1 -g1 (line tables only) halves the sanitizer build's compile time; the
# reports keep their file and line numbers.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZETTORS_SANITIZE=ON \
	  -DZETTORS_BENCHMARKS=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

fuzz: deps
	scripts/install-deps --fuzz
	CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZETTORS_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

package: configure
	cmake --build $(BUILD) -j $(JOBS) --target zettors
	cd $(BUILD) && cpack

clean:
	scripts/clean-build $(BUILD)
