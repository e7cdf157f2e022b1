# The two commands: `make run` and `make test`. Everything else is a part of those.
SHELL := /bin/bash
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)
BUILD := build/native
# Where the interface finds the cloud. This development build points at the local stand-in cloud.
PALVENTO_API_BASE ?= http://127.0.0.1:8787/api/v1
export VITE_API_BASE := $(PALVENTO_API_BASE)
.PHONY: all setup build build-web build-native build-google build-update test test-native test-web typecheck check-i18n e2e fuzz run bench clean

all: build

setup:
	@scripts/setup.sh

build-web: setup
	@node node_modules/vite/bin/vite.js build --logLevel warn
	@node scripts/report-chunks.mjs

build-native: setup build-web
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALVENTO_API_BASE=$(PALVENTO_API_BASE) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) 2>&1 | grep -vE '^\[ *[0-9]+%\]|^Consolidate|^-- ' || true
	@test -z "$$(ls $(BUILD)/palvento 2>/dev/null)" || ln -sf native/palvento build/palvento
	@test -z "$$(ls $(BUILD)/devcloud 2>/dev/null)" || ln -sf native/devcloud build/devcloud

build: build-native

typecheck: setup
	@node node_modules/typescript/bin/tsc --noEmit -p tsconfig.json && echo "typecheck: ok"

check-i18n: setup
	@if [ -f scripts/check-i18n.mjs ]; then node scripts/check-i18n.mjs; fi

test-native: build-native
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-web: setup
	@node node_modules/vitest/vitest.mjs run

# Google sign-in runs through the real shell, which embeds the interface when it is built: a second
# shell, built against the stand-in's consent page, serves that one test.
# Its port is picked free once per build folder and kept there, so that builds beside each other
# (and `make run`) never share it.
GOOGLE_BUILD := $(CURDIR)/build/google-native
GOOGLE_PORT := $(shell cat $(GOOGLE_BUILD)/port 2>/dev/null || python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null || echo 18731)
GOOGLE_BASE := http://127.0.0.1:$(GOOGLE_PORT)/api/v1
GOOGLE_WEB := $(CURDIR)/build/google-web
build-google: build-native
	@mkdir -p $(GOOGLE_BUILD) && echo $(GOOGLE_PORT) > $(GOOGLE_BUILD)/port
	@VITE_API_BASE=$(GOOGLE_BASE) VITE_GOOGLE_CLIENT_ID=devcloud-test \
	  VITE_GOOGLE_AUTH_URL=$(GOOGLE_BASE)/oauth/google/authorize \
	  node node_modules/vite/bin/vite.js build --logLevel error --outDir $(GOOGLE_WEB) --emptyOutDir
	@cmake -S . -B $(GOOGLE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALVENTO_WEB_DIST=$(GOOGLE_WEB) \
	  -DPALVENTO_API_BASE=$(GOOGLE_BASE) >/dev/null
	@cmake --build $(GOOGLE_BUILD) -j $(JOBS) --target palvento 2>&1 | grep -E 'error|Error' || true

# The update test's shell: the Google build's interface and cloud port, a throwaway signing key made
# in its build folder (never committed), its release record on a loopback port kept there, and
# plain http to loopback admitted (a setting off in every other build).
UPDATE_BUILD := $(CURDIR)/build/update-native
UPDATE_NEXT := 0.7.3
UPDATE_PORT := $(shell cat $(UPDATE_BUILD)/port 2>/dev/null || python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null || echo 18733)
build-update: build-google
	@mkdir -p $(UPDATE_BUILD) && echo $(UPDATE_PORT) > $(UPDATE_BUILD)/port
	@cmake -S . -B $(UPDATE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALVENTO_WEB_DIST=$(GOOGLE_WEB) \
	  -DPALVENTO_API_BASE=$(GOOGLE_BASE) -DPALVENTO_UPDATE_LOOPBACK_HTTP=ON \
	  -DPALVENTO_UPDATE_ENDPOINT=http://127.0.0.1:$(UPDATE_PORT)/latest.json \
	  -DPALVENTO_UPDATE_PUBKEY=$$(node e2e/update-signing.mjs keygen $(UPDATE_BUILD)) >/dev/null
	@cmake --build $(UPDATE_BUILD) -j $(JOBS) --target palvento 2>&1 | grep -E 'error|Error' || true
	@# The update it is given: the same build reporting the next version, trusting the same key.
	@VITE_API_BASE=$(GOOGLE_BASE) VITE_GOOGLE_CLIENT_ID=devcloud-test VITE_UPDATE_TEST_VERSION=$(UPDATE_NEXT) \
	  VITE_GOOGLE_AUTH_URL=$(GOOGLE_BASE)/oauth/google/authorize \
	  node node_modules/vite/bin/vite.js build --logLevel error --outDir $(UPDATE_BUILD)-next-web --emptyOutDir
	@cmake -S . -B $(UPDATE_BUILD)-next -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALVENTO_WEB_DIST=$(UPDATE_BUILD)-next-web \
	  -DPALVENTO_API_BASE=$(GOOGLE_BASE) -DPALVENTO_UPDATE_LOOPBACK_HTTP=ON -DPALVENTO_UPDATE_TEST_VERSION=$(UPDATE_NEXT) \
	  -DPALVENTO_UPDATE_ENDPOINT=http://127.0.0.1:$(UPDATE_PORT)/latest.json \
	  -DPALVENTO_UPDATE_PUBKEY=$$(node e2e/update-signing.mjs keygen $(UPDATE_BUILD)) >/dev/null
	@cmake --build $(UPDATE_BUILD)-next -j $(JOBS) --target palvento 2>&1 | grep -E 'error|Error' || true
	@cp $(UPDATE_BUILD)-next/palvento $(UPDATE_BUILD)/palvento-$(UPDATE_NEXT)

e2e: build build-google build-update
	@PALVENTO_UPDATE_BUILD=$(UPDATE_BUILD) PALVENTO_GOOGLE_BUILD=$(GOOGLE_BUILD) DEVCLOUD_BIN=$(CURDIR)/$(BUILD)/devcloud \
	  node --test --test-concurrency=1 e2e/

# The native parsers of outside input under libFuzzer (clang, its own build folder), a few
# seconds each from the committed seeds in fuzz/corpus/.
fuzz: setup
	@JOBS=$(JOBS) scripts/fuzz.sh

test: build typecheck check-i18n test-native fuzz test-web e2e

run: build
	@scripts/run.sh

bench: build
	@scripts/bench.sh

clean:
	rm -rf build
