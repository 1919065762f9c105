# Quorvane: `make run` sets up, builds and starts the application;
# `make test` sets up, builds and runs every test.

SHELL := /bin/bash
BUILD ?= build
NATIVE := $(BUILD)/native
WASM := $(BUILD)/wasm
JOBS ?= $(shell nproc)
# The page's tools, tests and scripts run on the Node.js that scripts/setup
# installed into tools/node where the machine's own is too old for them (it is
# not there otherwise). Debian's emcc runs on the system's Node.js and needs
# the system's acorn module.
export PATH := $(CURDIR)/tools/node/node_modules/.bin:$(PATH)
export NODE_PATH := /usr/share/nodejs
# Node.js 22 and newer keep the compiled code of the page's tools (TypeScript,
# Vite, Vitest ask for it) in a cache, by default in the system's temporary
# folder, where nothing removes it; it is kept in the build folder instead.
export NODE_COMPILE_CACHE := $(abspath $(BUILD))/node-compile-cache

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

# Ninja (installed by scripts/setup) schedules the build and finds an
# up-to-date tree in a moment. A tree configured earlier keeps its generator.
GENERATOR := $(if $(shell command -v ninja 2> /dev/null),-G Ninja)

.PHONY: all setup build native wasm front app run web test test-engine test-web test-window test-shell bench fuzz clean

all: build

setup:
	@scripts/setup

# The shell embeds the built front end, so the front end comes first.
build: setup
	@$(MAKE) --no-print-directory wasm front native

# A build tree is configured once; cmake --build configures it again by itself
# when a CMakeLists.txt changed.
NATIVE_CONFIGURED := $(NATIVE)/CMakeCache.txt
$(NATIVE_CONFIGURED):
	cmake -S . -B $(NATIVE) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release $(CACHE_LAUNCHER)

# Every native target a plain build has: the shell, the engine and shell tests,
# the fuzz targets' regression pass (the benchmarks are built by make bench).
native: $(NATIVE_CONFIGURED)
	cmake --build $(NATIVE) -j $(JOBS)

# The desktop application alone.
app: $(NATIVE_CONFIGURED)
	cmake --build $(NATIVE) -j $(JOBS) --target quorvane-desktop

wasm:
	@[ -f $(WASM)/CMakeCache.txt ] || emcmake cmake -S . -B $(WASM) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release > /dev/null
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

# Only what the window needs: the engine's WebAssembly, the page and the application.
run: setup
	@$(MAKE) --no-print-directory front app
	@scripts/run

web: setup
	@$(MAKE) --no-print-directory front
	node scripts/serve-web.mjs

# Every group runs, also after one has failed; the last lines name each
# group's result, and make test fails when any group did. Tests about the
# real-world sample corpus (../shared/corpus beside the checkout, or the
# folder QV_CORPUS_DIR names) skip without it, and each group that skipped
# some says so there once (scripts/corpus-skips.mjs).
TEST_GROUPS := engine web window
TEST_NOTES := $(BUILD)/test-notes
# The test groups run in folders of their own: a corpus folder given relative to
# the checkout is made absolute for them.
ifneq ($(QV_CORPUS_DIR),)
export QV_CORPUS_DIR := $(abspath $(QV_CORPUS_DIR))
endif
test: build
	@failed=0; summary=(); \
	for group in $(TEST_GROUPS); do \
	  echo "== test group: $$group"; \
	  if $(MAKE) --no-print-directory test-$$group; then summary+=("$$group: passed"); \
	  else summary+=("$$group: FAILED"); failed=1; fi; \
	  if [ -f $(TEST_NOTES)/$$group ]; then summary+=("  $$(cat $(TEST_NOTES)/$$group)"); fi; \
	done; \
	echo "== test groups"; printf '  %s\n' "$${summary[@]}"; \
	exit $$failed

# The engine (natively, under the sanitizers), the shell's logic, the fuzz
# targets' saved inputs and the exports opened by the programs that read them.
test-engine:
	@mkdir -p $(TEST_NOTES); rm -f $(TEST_NOTES)/engine.log
	@ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS) -E '^shell-window' 2>&1 | tee $(TEST_NOTES)/engine.log; \
	status=$${PIPESTATUS[0]}; \
	node scripts/corpus-skips.mjs $(TEST_NOTES)/engine.log $(TEST_NOTES)/engine; \
	[ ! -f $(TEST_NOTES)/engine ] || cat $(TEST_NOTES)/engine; \
	exit $$status

# The front end: the type check, the engine through WebAssembly in Node and the
# built page in Chromium.
test-web:
	@mkdir -p $(TEST_NOTES); rm -f $(TEST_NOTES)/web.json
	@(cd desktop && npm run --silent typecheck && \
	  npx vitest run --reporter=default --reporter=json --outputFile.json=$(abspath $(TEST_NOTES))/web.json); \
	status=$$?; \
	node scripts/corpus-skips.mjs $(TEST_NOTES)/web.json $(TEST_NOTES)/web; \
	[ ! -f $(TEST_NOTES)/web ] || cat $(TEST_NOTES)/web; \
	exit $$status

# The desktop window under Xvfb, driven through WebKitWebDriver.
test-window:
	@if ctest --test-dir $(NATIVE) -N -R '^shell-window' | grep -q 'Total Tests: [1-9]'; then \
	  ctest --test-dir $(NATIVE) --verbose -R '^shell-window'; \
	else echo "no window tests: the desktop shell is not built"; exit 1; fi

test-shell: test-window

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
	cmake --build $(NATIVE) -j $(JOBS) --target benchmarks
	scripts/bench

fuzz: setup
	scripts/fuzz

clean:
	rm -rf $(BUILD) desktop/dist desktop/src/engine/wasm/qv_engine.mjs
