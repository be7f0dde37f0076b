# Vesk: set up, build, run, test.
BUILD ?= build
JOBS ?= $(shell nproc)
# CTest counts a unit or widget suite as two of its jobs and an end-to-end test, which mostly waits, as one.
TEST_JOBS ?= $(shell echo $$((2 * $(JOBS))))
# Paths hash the same in every clone, so a fresh clone reuses what another checkout compiled.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: deps configure build run test check-sources test-stress sanitize-build test-sanitize test-sanitize-e2e bench ci-time clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/vesk

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 600 -j $(TEST_JOBS)

# Every source compiled in a batch parsed on its own, as a build without batches compiles it: about 50 CPU
# minutes on a machine whose compiler cache never held the check, so it stands apart from the suite; again only
# what changed after.
check-sources: build
	cmake -DBUILD=$(CURDIR)/$(BUILD) -DSOURCE=$(CURDIR) -DJOBS=$(JOBS) -P cmake/CompileAlone.cmake

# The whole suite as CI sees it on a busy 2-core machine: tests and a CPU load pinned to the same two cores.
test-stress: build
	bash scripts/test-stress.sh $(BUILD)

# Unit and widget tests once more, built apart with the address and undefined-behaviour sanitizers; a local
# used after its function returned is caught too. This build compiles every source on its own, without
# batches, so a source that uses what only another file of its batch includes fails here. The end-to-end tests, with vesk and every helper program
# they start built the same way, have a target of their own: they take too long for every run.
SANITIZE_BUILD ?= build-sanitize
sanitize-build: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=ON -DVESK_UNITY_BUILD=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

test-sanitize: sanitize-build
	bash scripts/test-sanitize.sh $(SANITIZE_BUILD) 'unit|widget' $(TEST_JOBS)

test-sanitize-e2e: sanitize-build
	bash scripts/test-sanitize.sh $(SANITIZE_BUILD) e2e $(TEST_JOBS)

bench: build
	bash scripts/run-benchmarks.sh $(BUILD)

ci-time: deps
	bash scripts/ci-time.sh

clean:
	rm -rf $(BUILD)
