# Vesk: set up, build, run, test.
BUILD ?= build
JOBS ?= $(shell nproc)
# Paths hash the same in every clone, so a fresh clone reuses what another checkout compiled.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: deps configure build run test bench ci-time clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/vesk

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 600 --repeat until-pass:3 -j $(JOBS)

bench: build
	bash scripts/run-benchmarks.sh $(BUILD)

ci-time: deps
	bash scripts/ci-time.sh

clean:
	rm -rf $(BUILD)
