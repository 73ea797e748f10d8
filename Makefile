# make run        install what is missing, build the program alone, start it
# make test       install what is missing, build, run every test headless
# make bench      build and run the benchmarks
# make install    build the program and install it for the user (PREFIX, default ~/.local)
# make uninstall  remove what `make install` put under PREFIX (never the learner's data)
BUILD ?= build
ROOT := $(abspath .)
export CCACHE_BASEDIR := $(ROOT)
export CCACHE_NOHASHDIR := 1
JOBS ?= $(shell nproc)

PREFIX ?= $(HOME)/.local

.PHONY: all deps configure build program test run bench install uninstall clean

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

program: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target program

run: program
	$(BUILD)/src/Program/quenwick

install: program
	cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	cmake -DPREFIX="$(PREFIX)" -P cmake/QwUninstall.cmake

bench: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target bench

clean:
	rm -rf $(BUILD)
