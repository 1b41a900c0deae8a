# Orvelle: `make run` builds every format, installs them where hosts look and runs the main
# job; `make test` builds and runs the whole suite. Both install what is missing first.
# `make validate VALIDATORS=DIR` runs the standard validators kept in DIR on the built bundles.
# `make sanitize`, `make fuzz` and `make soak` are the longer proofs (README, development).
BUILD    ?= build
CONFIG   ?= Release
JOBS     ?= $(shell nproc)
ARTEFACTS = $(BUILD)/product/Orvelle_artefacts/$(CONFIG)
VALIDATORS ?=
# Repeats of the validators' editor-whilst-processing run. With 20 the whole validation took
# 2.5 minutes on the 2-core build machine; each further repeat adds about 3 s per format.
VALIDATE_REPEAT ?= 50
FUZZ_SECONDS ?= 120
SOAK_SECONDS ?= 3600

.PHONY: all bootstrap configure build install run test host-checks hands validate sanitize fuzz soak bench screenshot artwork manual package clean

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(CONFIG) $(CMAKE_ARGS) > $(BUILD).configure.log 2>&1 \
		|| { cat $(BUILD).configure.log; exit 1; }

build: configure
	cmake --build $(BUILD) --config $(CONFIG) -j$(JOBS)

install: build
	@scripts/install-plugins "$(ARTEFACTS)"

run: install
	@scripts/run-main "$(BUILD)"

test: build
	@scripts/with-display ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# A real host on the built bundles: an Ardour session with Orvelle saved and reopened, for the
# VST3 and the LV2 (tools/host-checks/README.md). About 2 minutes, after Ardour is installed.
host-checks: build
	@scripts/bootstrap ardour python3
	tools/host-checks/ardour-session.sh vst3 $(ARTEFACTS)/VST3/Orvelle.vst3
	tools/host-checks/ardour-session.sh lv2 $(ARTEFACTS)/LV2/Orvelle.lv2

# The panel driven by real X mouse and key events, in the standalone and in jalv.gtk3 (LV2):
# the keys stay the host's until Tab hands them over (tools/host-checks/README.md). About
# three minutes; installs jalv, jackd2, Xvfb, openbox and xdotool from Debian when missing.
# Both run, whatever the first one finds.
hands: build
	@status=0; \
	tools/host-checks/standalone-hands.sh $(ARTEFACTS)/Standalone/Orvelle || status=1; \
	tools/host-checks/jalv-keys.sh $(ARTEFACTS)/LV2/Orvelle.lv2 || status=1; \
	exit $$status

# The standard plug-in validators on the built bundles: make validate VALIDATORS=/path/to/validators
validate: build
	@test -n "$(VALIDATORS)" || { echo "make validate: point VALIDATORS= at the folder holding 'validate'" >&2; exit 2; }
	@VALIDATE_REPEAT=$(VALIDATE_REPEAT) scripts/validate-bundles "$(VALIDATORS)" "$(BUILD)"

sanitize:
	@JOBS=$(JOBS) CMAKE_ARGS="$(CMAKE_ARGS)" scripts/sanitize

fuzz:
	@JOBS=$(JOBS) CMAKE_ARGS="$(CMAKE_ARGS)" scripts/fuzz $(FUZZ_SECONDS)

soak: configure
	cmake --build $(BUILD) --config $(CONFIG) --target orvelle_soak -j$(JOBS)
	$(BUILD)/tools/orvelle_soak --seconds $(SOAK_SECONDS)

bench: build
	@scripts/with-display $(BUILD)/bench/orvelle_bench --benchmark_counters_tabular=true

# Renders the editor of a real processor into docs/ (defaults, "Voice" after a loud signal,
# POWER off, the About card open, and the defaults at scale 2).
screenshot: configure
	cmake --build $(BUILD) --config $(CONFIG) --target orvelle_screenshot -j$(JOBS)
	@scripts/with-display $(BUILD)/tools/orvelle_screenshot docs

artwork:
	tools/artwork/generate

# The user manual, with plots measured from the processor: $(BUILD)/manual/Orvelle.pdf
manual: configure
	@JOBS=$(JOBS) scripts/build-manual "$(BUILD)"

# A Debian package of all of it (plug-ins, standalone, orvelle-render, manual): $(BUILD)/orvelle_*.deb
# Everything it stamps (the programs, the manual, the archive) takes the last commit's time,
# so the same commit gives the same package; its file list is checked.
# Outside a git checkout (a release archive) there is no commit time: nothing is exported then,
# since an empty SOURCE_DATE_EPOCH is an error to the compiler.
ifeq ($(strip $(SOURCE_DATE_EPOCH)),)
SOURCE_DATE_EPOCH := $(shell git log -1 --format=%ct 2>/dev/null)
endif
ifneq ($(strip $(SOURCE_DATE_EPOCH)),)
package: export SOURCE_DATE_EPOCH := $(SOURCE_DATE_EPOCH)
else
unexport SOURCE_DATE_EPOCH
endif
package: build manual
	cd $(BUILD) && cpack -G DEB
	@scripts/check-package $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD).configure.log build-asan build-tsan build-*.configure.log
