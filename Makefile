# The two commands: `make run` and `make test`. Everything else is a part of those.
SHELL := /bin/bash
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)
BUILD := build/native
# Where the interface finds the cloud. This development build points at the local stand-in cloud.
PALVENTO_API_BASE ?= http://127.0.0.1:8787/api/v1
export VITE_API_BASE := $(PALVENTO_API_BASE)
.PHONY: all setup build build-web build-native build-google build-update test test-native test-web typecheck check-i18n e2e fuzz run bench clean
# A build that fails stops the step: its output is filtered through grep, and grep alone would pass.
.SHELLFLAGS := -o pipefail -c
# Under CI a compiler warning fails the build, so the build stays free of them.
WERROR := $(if $(filter true 1 yes,$(CI)),ON,OFF)
# One compile cache for every build folder of this tree: paths are hashed relative to it, and not
# the folder a build runs in.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# End-to-end files run side by side, one a core (2 to 8); E2E_JOBS overrides.
E2E_JOBS ?= $(shell n=$$(nproc); echo $$(( n < 2 ? 2 : n > 8 ? 8 : n )))

all: build

# The steps of the targets below, without prerequisites, so that `make test` (scripts/test.sh)
# runs and times each of them once.
step-setup:
	@scripts/setup.sh

step-web:
	@node node_modules/vite/bin/vite.js build --logLevel warn
	@node scripts/report-chunks.mjs
	@node scripts/check-chunks.mjs

step-native:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALVENTO_API_BASE=$(PALVENTO_API_BASE) -DPALVENTO_WERROR=$(WERROR) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) 2>&1 | { grep -vE '^\[ *[0-9]+%\]|^Consolidate|^-- ' || true; }
	@test -z "$$(ls $(BUILD)/palvento 2>/dev/null)" || ln -sf native/palvento build/palvento
	@test -z "$$(ls $(BUILD)/devcloud 2>/dev/null)" || ln -sf native/devcloud build/devcloud

step-typecheck:
	@node node_modules/typescript/bin/tsc --noEmit -p tsconfig.json && echo "typecheck: ok"

step-i18n:
	@if [ -f scripts/check-i18n.mjs ]; then node scripts/check-i18n.mjs; fi

step-ctest:
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

step-vitest:
	@node node_modules/vitest/vitest.mjs run

# The unit tests that start the stand-in cloud (named *.cloud.test.*) apart from the rest, so the
# rest can run before the native build has made it.
step-vitest-local:
	@node node_modules/vitest/vitest.mjs run --exclude '**/*.cloud.test.*'

step-vitest-cloud:
	@node node_modules/vitest/vitest.mjs run '.cloud.test.'

step-fuzz:
	@JOBS=$(JOBS) scripts/fuzz.sh

setup: step-setup

build-web: setup
	@$(MAKE) step-web

build-native: setup build-web
	@$(MAKE) step-native

build: build-native

typecheck: setup
	@$(MAKE) step-typecheck

check-i18n: setup
	@$(MAKE) step-i18n

test-native: build-native
	@$(MAKE) step-ctest

test-web: setup
	@$(MAKE) step-vitest

# Google sign-in runs through the real shell, which embeds the interface when it is built: a second
# shell, built against the stand-in's consent page, serves that one test.
# Its port is picked free once per build folder and kept there, so that builds beside each other
# (and `make run`) never share it.
GOOGLE_BUILD := $(CURDIR)/build/google-native
GOOGLE_PORT := $(shell cat $(GOOGLE_BUILD)/port 2>/dev/null || python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null || echo 18731)
GOOGLE_BASE := http://127.0.0.1:$(GOOGLE_PORT)/api/v1
GOOGLE_WEB := $(CURDIR)/build/google-web
# Its fresh sign-in window (no app lock right after a sign-in) is seconds, not two minutes, so the
# app-lock test waits that long; kept in the build folder for the test to read.
GOOGLE_FRESH_MS := 8000
build-google: build-native
	@$(MAKE) step-google

step-google:
	@mkdir -p $(GOOGLE_BUILD) && echo $(GOOGLE_PORT) > $(GOOGLE_BUILD)/port && echo $(GOOGLE_FRESH_MS) > $(GOOGLE_BUILD)/fresh-ms
	@VITE_API_BASE=$(GOOGLE_BASE) VITE_GOOGLE_CLIENT_ID=devcloud-test VITE_TEST_RECENT_SIGN_IN_MS=$(GOOGLE_FRESH_MS) \
	  VITE_GOOGLE_AUTH_URL=$(GOOGLE_BASE)/oauth/google/authorize \
	  node node_modules/vite/bin/vite.js build --logLevel error --outDir $(GOOGLE_WEB) --emptyOutDir
	@cmake -S . -B $(GOOGLE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALVENTO_WERROR=$(WERROR) -DPALVENTO_WEB_DIST=$(GOOGLE_WEB) \
	  -DPALVENTO_API_BASE=$(GOOGLE_BASE) >/dev/null
	@cmake --build $(GOOGLE_BUILD) -j $(JOBS) --target palvento 2>&1 | { grep -E 'error|Error' || true; }

# The update test's shell: the Google build's interface and cloud port, a throwaway signing key made
# in its build folder (never committed), its release record on a loopback port kept there, and
# plain http to loopback admitted (a setting off in every other build).
UPDATE_BUILD := $(CURDIR)/build/update-native
UPDATE_NEXT := 0.7.3
UPDATE_PORT := $(shell cat $(UPDATE_BUILD)/port 2>/dev/null || python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null || echo 18733)
build-update: build-google
	@$(MAKE) step-update

step-update:
	@mkdir -p $(UPDATE_BUILD) && echo $(UPDATE_PORT) > $(UPDATE_BUILD)/port
	@cmake -S . -B $(UPDATE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALVENTO_WERROR=$(WERROR) -DPALVENTO_WEB_DIST=$(GOOGLE_WEB) \
	  -DPALVENTO_API_BASE=$(GOOGLE_BASE) -DPALVENTO_UPDATE_LOOPBACK_HTTP=ON \
	  -DPALVENTO_UPDATE_ENDPOINT=http://127.0.0.1:$(UPDATE_PORT)/latest.json \
	  -DPALVENTO_UPDATE_PUBKEY=$$(node e2e/update-signing.mjs keygen $(UPDATE_BUILD)) >/dev/null
	@cmake --build $(UPDATE_BUILD) -j $(JOBS) --target palvento 2>&1 | { grep -E 'error|Error' || true; }
	@# The update it is given: the same build reporting the next version, trusting the same key.
	@VITE_API_BASE=$(GOOGLE_BASE) VITE_GOOGLE_CLIENT_ID=devcloud-test VITE_UPDATE_TEST_VERSION=$(UPDATE_NEXT) VITE_TEST_RECENT_SIGN_IN_MS=$(GOOGLE_FRESH_MS) \
	  VITE_GOOGLE_AUTH_URL=$(GOOGLE_BASE)/oauth/google/authorize \
	  node node_modules/vite/bin/vite.js build --logLevel error --outDir $(UPDATE_BUILD)-next-web --emptyOutDir
	@cmake -S . -B $(UPDATE_BUILD)-next -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALVENTO_WERROR=$(WERROR) -DPALVENTO_WEB_DIST=$(UPDATE_BUILD)-next-web \
	  -DPALVENTO_API_BASE=$(GOOGLE_BASE) -DPALVENTO_UPDATE_LOOPBACK_HTTP=ON -DPALVENTO_UPDATE_TEST_VERSION=$(UPDATE_NEXT) \
	  -DPALVENTO_UPDATE_ENDPOINT=http://127.0.0.1:$(UPDATE_PORT)/latest.json \
	  -DPALVENTO_UPDATE_PUBKEY=$$(node e2e/update-signing.mjs keygen $(UPDATE_BUILD)) >/dev/null
	@cmake --build $(UPDATE_BUILD)-next -j $(JOBS) --target palvento 2>&1 | { grep -E 'error|Error' || true; }
	@cp $(UPDATE_BUILD)-next/palvento $(UPDATE_BUILD)/palvento-$(UPDATE_NEXT)

e2e: build build-google build-update
	@$(MAKE) step-e2e

# The files run side by side, the longest first; each test's time goes to build/e2e-times.jsonl for
# the summary, and each file's to the order of the next run. The browsers, shells and tests keep
# India time, as a shop's computer does: the cloud's business day is India's, so on a computer set
# to UTC the evening's bills would fall on a day the interface calls tomorrow.
step-e2e:
	@mkdir -p build
	@TZ=Asia/Kolkata PALVENTO_UPDATE_BUILD=$(UPDATE_BUILD) PALVENTO_GOOGLE_BUILD=$(GOOGLE_BUILD) DEVCLOUD_BIN=$(CURDIR)/$(BUILD)/devcloud \
	  node --test --test-concurrency=$(E2E_JOBS) --test-reporter=tap --test-reporter-destination=stdout \
	  --test-reporter=./scripts/e2e-times.mjs --test-reporter-destination=build/e2e-times.jsonl \
	  $(or $(E2E_FILES),$$(node scripts/e2e-order.mjs)); status=$$?; node scripts/e2e-order.mjs --record; exit $$status

# The native parsers of outside input under libFuzzer (clang, its own build folder), a few
# seconds each from the committed seeds in fuzz/corpus/.
fuzz: setup
	@$(MAKE) step-fuzz

# Every phase in turn, each timed, with a line of seconds per phase at the end.
test:
	@scripts/test.sh

run: build
	@scripts/run.sh

bench: build
	@scripts/bench.sh

clean:
	rm -rf build
