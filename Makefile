# make run   : install what is missing, build in build/, start Zettors
# make test  : install what is missing, build in build/, run every test
# make bench : build and run the benchmarks, write docs/benchmarks.md (asserts nothing)
# make e2e   : build, then drive the real program in Xvfb; screenshots to docs/screenshots/
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: deps configure build run test bench e2e clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/zettors

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	scripts/run-benchmarks $(BUILD) docs/benchmarks.md

e2e: build
	tests/e2e/run-e2e.sh $(BUILD) docs/screenshots

clean:
	rm -rf $(BUILD)
