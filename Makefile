# make run    install what is missing, build, start the program
# make test   install what is missing, build, run every test headless
# make bench  build and run the benchmarks
BUILD ?= build
ROOT := $(abspath .)
export CCACHE_BASEDIR := $(ROOT)
export CCACHE_NOHASHDIR := 1
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test run bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	scripts/run-tests $(BUILD)

run: build
	@test -x $(BUILD)/src/App/quenwick || { echo "the build made no $(BUILD)/src/App/quenwick" >&2; exit 1; }
	$(BUILD)/src/App/quenwick

bench: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target bench

clean:
	rm -rf $(BUILD)
