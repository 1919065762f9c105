# Quorvane: `make run` sets up, builds and starts the application;
# `make test` sets up, builds and runs every test.

SHELL := /bin/bash
BUILD ?= build
NATIVE := $(BUILD)/native
WASM := $(BUILD)/wasm
JOBS ?= $(shell nproc)
# Debian's emcc needs the system's acorn module with this Node.
export NODE_PATH := /usr/share/nodejs

# The compiler cache (installed by scripts/setup) serves every clone of the
# project on this machine: paths below the clone are hashed relative to it, and
# the working directory is left out of the hash of objects with debug
# information, so a second clone finds the first one's objects. emcc runs its
# clang through the cache by EM_COMPILER_WRAPPER.
CCACHE := $(shell command -v ccache 2> /dev/null)
ifneq ($(CCACHE),)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
export EM_COMPILER_WRAPPER := $(CCACHE)
CACHE_LAUNCHER := -DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)
endif

.PHONY: all setup build native wasm front run web test test-engine test-web test-shell bench fuzz clean

all: build

setup:
	@scripts/setup

# The shell embeds the built front end, so the front end comes first.
build: setup
	@$(MAKE) --no-print-directory wasm front native

# A build tree is configured once; cmake --build configures it again by itself
# when a CMakeLists.txt changed.
native:
	@[ -f $(NATIVE)/CMakeCache.txt ] || cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Release $(CACHE_LAUNCHER)
	cmake --build $(NATIVE) -j $(JOBS)

wasm:
	@[ -f $(WASM)/CMakeCache.txt ] || emcmake cmake -S . -B $(WASM) -DCMAKE_BUILD_TYPE=Release > /dev/null
	cmake --build $(WASM) -j $(JOBS)

# The page is built again only when one of its inputs changed (the engine's
# module among them); an unchanged desktop/dist leaves the shell as it is, so a
# second `make run` starts at once.
FRONT_OUTPUT := desktop/dist/index.html
FRONT_INPUTS = $(shell find desktop/src desktop/public -type f 2> /dev/null) \
  $(wildcard desktop/package.json desktop/package-lock.json desktop/tsconfig.json desktop/vite.config.ts)

front: wasm
	@$(MAKE) --no-print-directory $(FRONT_OUTPUT)

$(FRONT_OUTPUT): $(FRONT_INPUTS)
	cd desktop && npm run --silent build

run: build
	@scripts/run

web: build
	node scripts/serve-web.mjs

test: build
	@$(MAKE) --no-print-directory test-engine test-web test-shell

test-engine:
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS) -E '^shell-window'

test-web:
	cd desktop && npm run --silent typecheck && npx vitest run

test-shell:
	@if ctest --test-dir $(NATIVE) -N -R '^shell-window' | grep -q 'Total Tests: [1-9]'; then \
	  ctest --test-dir $(NATIVE) --verbose -R '^shell-window'; \
	else echo "no window tests"; fi

# The application with its desktop integration (menu entry, icons, the X12
# file types): `make install` into PREFIX (DESTDIR honoured); `make package`
# builds the Debian package into build/native/package/.
PREFIX ?= /usr/local
.PHONY: install package
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(NATIVE) --prefix "$(PREFIX)"

package: build
	cmake --build $(NATIVE) --target package

bench: build
	scripts/bench

fuzz: setup
	scripts/fuzz

clean:
	rm -rf $(BUILD) desktop/dist desktop/src/engine/wasm/qv_engine.mjs
