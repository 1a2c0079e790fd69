# Lumora's two everyday commands are `make run` and `make test`; both set up everything
# they need first. See README.md.

BUILD_DIR      ?= build
TEST_BUILD_DIR ?= build-test
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS   ?= 60
# One input running longer than this, in seconds, is reported as a hang.
FUZZ_TIMEOUT   ?= 10
JOBS           ?= 2

CMAKE_GENERATOR := -G Ninja

BENCH_BUILD_DIR ?= build-bench
PACKAGE_BUILD_DIR ?= build-package
WASM_BUILD_DIR ?= build-wasm
WEB_BUILD_DIR ?= build-web
WEB_PORT ?= 8080

.PHONY: all deps build run test test-wasm test-web web run-web fuzz bench package format clean

all: build

deps:
	@scripts/install-deps.sh

# The build a pupil or teacher runs: optimised, with debug information.
build: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DLUMORA_TESTS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The editor with a virtual light plugged in, so it can be tried without the hardware. Where
# there is no display, it runs on a virtual X server instead, and says so.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		$(BUILD_DIR)/bin/lumora --simulate; \
	else \
		echo "make run: no display here; starting Lumora on a virtual X server (xvfb-run)."; \
		echo "make run: nothing will be seen; press Ctrl+C to stop it."; \
		xvfb-run -a -s "-screen 0 1280x800x24" $(BUILD_DIR)/bin/lumora --simulate; \
	fi

# The test build: warnings as errors, AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps
	cmake -S . -B $(TEST_BUILD_DIR) $(CMAKE_GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
		-DLUMORA_TESTS=ON -DLUMORA_WERROR=ON -DLUMORA_SANITIZE=ON
	cmake --build $(TEST_BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(TEST_BUILD_DIR) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-wasm
	@$(MAKE) --no-print-directory test-web

# The core built for WebAssembly with Debian's emscripten, as the browser edition uses it, and
# its tests run under Node: the very cases the native build passes. Debian's emscripten finds its
# JavaScript modules (acorn) in /usr/share/nodejs, which a Node from elsewhere does not search;
# its test runner passes Node a flag current versions refuse, hence the emulator given here.
WASM_ENV := NODE_PATH=/usr/share/nodejs
test-wasm: deps
	$(WASM_ENV) emcmake cmake -S . -B $(WASM_BUILD_DIR) $(CMAKE_GENERATOR) \
		-DCMAKE_BUILD_TYPE=Release -DLUMORA_CORE_ONLY=ON -DLUMORA_WERROR=ON \
		"-DCMAKE_CROSSCOMPILING_EMULATOR=node;--no-experimental-fetch"
	$(WASM_ENV) cmake --build $(WASM_BUILD_DIR) -j $(JOBS)
	$(WASM_ENV) ctest --test-dir $(WASM_BUILD_DIR) --output-on-failure -j $(JOBS)

# The browser edition, built into $(WEB_BUILD_DIR)/site: the core as a WebAssembly module, the
# page's TypeScript (type-checked), the page and the artwork. Any static web server can serve
# the folder; Web Serial needs a secure context (https, or localhost).
web: deps
	$(WASM_ENV) emcmake cmake -S . -B $(WEB_BUILD_DIR) $(CMAKE_GENERATOR) \
		-DCMAKE_BUILD_TYPE=Release -DLUMORA_CORE_ONLY=ON -DLUMORA_TESTS=OFF -DLUMORA_WERROR=ON
	$(WASM_ENV) cmake --build $(WEB_BUILD_DIR) -j $(JOBS) --target lumora_core_web
	cd web && ./node_modules/.bin/tsc -p tsconfig.json --outDir ../$(WEB_BUILD_DIR)/site/js
	cp web/index.html web/style.css web/print.css web/manifest.webmanifest $(WEB_BUILD_DIR)/site/
	mkdir -p $(WEB_BUILD_DIR)/site/assets
	cp assets/*.svg $(WEB_BUILD_DIR)/site/assets/
	rsvg-convert -w 192 -h 192 assets/app_icon.svg -o $(WEB_BUILD_DIR)/site/assets/app_icon_192.png
	rsvg-convert -w 512 -h 512 assets/app_icon.svg -o $(WEB_BUILD_DIR)/site/assets/app_icon_512.png
	node web/tools/stamp_worker.mjs web/sw.js $(WEB_BUILD_DIR)/site

# The browser edition's tests (tests/web/*.test.mjs) in Debian's Chromium, headless: the page
# and its core against the native lumora-cli of the test build, which `make test` builds first.
# TESTS=NAME runs only the tests whose file name holds NAME.
test-web: web
	LUMORA_WEB_SITE=$(WEB_BUILD_DIR)/site LUMORA_CLI=$(TEST_BUILD_DIR)/bin/lumora-cli \
		node tests/web/run.mjs $(TESTS)

# The browser edition served on this computer only; open the address it prints in Chrome or Edge.
run-web: web
	node web/tools/serve.mjs $(WEB_BUILD_DIR)/site $(WEB_PORT)

# The libFuzzer targets: NAME_fuzz, seeded from fuzz/corpus/NAME.
FUZZ_TARGETS := program_file mode_text serial_reply light_engine program_runner page_layout
# Qt's font caches grow with every new face and size, so a leak check after each input would
# scan the whole heap every few runs; its replay test checks this target for leaks instead.
FUZZ_FLAGS_page_layout := -detect_leaks=0

# libFuzzer over each target in turn for FUZZ_SECONDS; the seeds stay untouched, new inputs
# collect in the fuzz build folder, and so do crashing inputs (artifacts/).
fuzz: deps
	CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD_DIR) $(CMAKE_GENERATOR) \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_TESTS=OFF -DLUMORA_FUZZ=ON \
		-DLUMORA_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) $(foreach t,$(FUZZ_TARGETS),--target $(t)_fuzz)
	mkdir -p $(FUZZ_BUILD_DIR)/artifacts
	$(foreach t,$(FUZZ_TARGETS),$(call run_fuzz_target,$(t)))

# One target's run; the blank line ends each command, so that a finding stops make.
define run_fuzz_target
	@echo "== $(1)_fuzz for $(FUZZ_SECONDS) s"
	mkdir -p $(FUZZ_BUILD_DIR)/corpus/$(1)
	QT_QPA_PLATFORM=offscreen $(FUZZ_BUILD_DIR)/bin/$(1)_fuzz -max_total_time=$(FUZZ_SECONDS) \
		-timeout=$(FUZZ_TIMEOUT) -print_final_stats=1 $(FUZZ_FLAGS_$(1)) \
		-artifact_prefix=$(FUZZ_BUILD_DIR)/artifacts/$(1)- \
		$(FUZZ_BUILD_DIR)/corpus/$(1) fuzz/corpus/$(1)

endef

# Every figure against its baseline, measured in the same run, as one table (also in
# build/bench/results.md): start-up to the first frame and memory against a bare Japanese Qt
# window and an empty one, lumora-cli's file commands against a bare Qt Core program, send --all
# to 32 lights against one, the serial link against the wire floor of the paced virtual light,
# page layout against QTextDocument, and the longest user-interface stall during a transfer.
# See scripts/bench.sh.
BENCH_TARGETS = lumora lumora-cli lumora-light-sim map-timer run-timer stall-probe bare-window \
	japanese-window qt-core-baseline page_layout_bench link_bench
bench: deps
	cmake -S . -B $(BENCH_BUILD_DIR) $(CMAKE_GENERATOR) -DCMAKE_BUILD_TYPE=Release \
		-DLUMORA_TESTS=OFF -DLUMORA_BENCH=ON
	cmake --build $(BENCH_BUILD_DIR) -j $(JOBS) --target $(BENCH_TARGETS)
	scripts/bench.sh $(BENCH_BUILD_DIR)

# The Debian package, lumora_VERSION_ARCH.deb in $(PACKAGE_BUILD_DIR)/: a Release build of the
# editor and lumora-cli, made by CPack (see packaging/). Everything is built first with
# $(JOBS) jobs, so that CPack's own build step finds nothing left to do; the package of an
# earlier version goes, so that lumora_*.deb names one file.
package: deps
	cmake -S . -B $(PACKAGE_BUILD_DIR) $(CMAKE_GENERATOR) -DCMAKE_BUILD_TYPE=Release \
		-DLUMORA_TESTS=OFF
	cmake --build $(PACKAGE_BUILD_DIR) -j $(JOBS)
	rm -f $(PACKAGE_BUILD_DIR)/lumora_*.deb
	cd $(PACKAGE_BUILD_DIR) && cpack -G DEB

format: deps
	git ls-files -co --exclude-standard '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(FUZZ_BUILD_DIR) $(BENCH_BUILD_DIR) $(PACKAGE_BUILD_DIR) \
		$(WASM_BUILD_DIR) $(WEB_BUILD_DIR)
