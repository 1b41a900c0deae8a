# Orvelle: `make run` builds every format, installs them where hosts look and runs the main
# job; `make test` builds and runs the whole suite. Both install what is missing first.
BUILD    ?= build
CONFIG   ?= Release
JOBS     ?= $(shell nproc)
ARTEFACTS = $(BUILD)/product/Orvelle_artefacts/$(CONFIG)

.PHONY: all bootstrap configure build install run test validate bench screenshot artwork manual clean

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

# The standard plug-in validators on the built bundles: make validate VALIDATORS=/path/to/validators
validate: build
	@test -n "$(VALIDATORS)" || { echo "make validate: point VALIDATORS= at the validators' folder"; exit 2; }
	@scripts/validate-bundles "$(VALIDATORS)" "$(BUILD)"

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

clean:
	rm -rf $(BUILD) $(BUILD).configure.log
