# make run    install what is missing, build, start the program
# make test   install what is missing, build, run every test headless
# make bench  build and run the benchmarks
# make install  build, then put the desktop entry and the icon into the user's folders
BUILD ?= build
ROOT := $(abspath .)
export CCACHE_BASEDIR := $(ROOT)
export CCACHE_NOHASHDIR := 1
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test run bench install clean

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
	@test -x $(BUILD)/src/Program/quenwick || { echo "the build made no $(BUILD)/src/Program/quenwick" >&2; exit 1; }
	$(BUILD)/src/Program/quenwick

DATA_HOME := $(or $(XDG_DATA_HOME),$(HOME)/.local/share)
APP_ID := org.quenwick.Grove

install: build
	@test -x $(BUILD)/src/Program/quenwick || { echo "the build made no $(BUILD)/src/Program/quenwick" >&2; exit 1; }
	install -d "$(DATA_HOME)/applications" "$(DATA_HOME)/icons/hicolor/scalable/apps"
	sed 's|@EXEC@|$(abspath $(BUILD))/src/Program/quenwick|' resources/desktop/$(APP_ID).desktop.in \
		> "$(DATA_HOME)/applications/$(APP_ID).desktop"
	install -m 644 resources/brand/BrandLogo.svg "$(DATA_HOME)/icons/hicolor/scalable/apps/$(APP_ID).svg"

bench: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target bench

clean:
	rm -rf $(BUILD)
