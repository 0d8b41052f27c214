# Entry points. Every target runs the set-up first.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

.PHONY: deps build web web-test install run test check demo bench fuzz clean

deps:
	@bash scripts/install-deps

# The build also generates the demo game into build/demo.
build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON >/dev/null
	cmake --build build -j $(JOBS)

demo: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON >/dev/null
	cmake --build build -j $(JOBS) --target demo

# The game in a web page: build-web/site holds the page with the demo, to be
# served as static files (python3 -m http.server -d build-web/site). The
# libraries are built once from Debian's sources into a cache outside the
# clone.
web: build
	@bash scripts/build-web build-web build/demo $(JOBS)

# The page in a real browser (headless chromium), where emscripten is
# installed.
web-test: build
	@if command -v emcmake >/dev/null; then \
	  bash scripts/build-web build-web build/demo $(JOBS) && \
	  /usr/bin/python3 tests/web/test_browser.py --site build-web/site --replay build/velmora-replay --game build/demo; \
	else echo "web-test: skipped: no emscripten (scripts/install-deps installs it)"; fi

# The programs, the desktop entry, the icons and the manual pages, under
# PREFIX (DESTDIR=... stages them for a package).
install: build
	cmake --install build --prefix $(PREFIX)

run: build
	@bash scripts/run-demo

test: build
	@bash scripts/check-layers --objects build
	@bash scripts/check-format
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=ON >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory web-test
	$(MAKE) --no-print-directory fuzz

# The layers of the source tree and its format. The layers of the objects
# too once build/ is configured: its engine and backends are brought up to
# date first, the rest is not built.
check:
	@if [ -f build/CMakeCache.txt ]; then \
	  cmake --build build -j $(JOBS) --target velmora_engine velmora_platform_common velmora_headless velmora \
	    >/dev/null && bash scripts/check-layers --objects build; \
	else bash scripts/check-layers; fi
	@bash scripts/check-format

fuzz: deps
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DVELMORA_WERROR=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	@bash scripts/run-fuzz build-fuzz $(FUZZ_SECONDS)

# The benchmarks also need what only they use (the peer engine of
# bench/peer.sh): installed first, then the build that finds it.
bench:
	@bash scripts/install-deps --bench
	$(MAKE) --no-print-directory build
	@bash scripts/run-bench

clean:
	rm -rf build build-asan build-fuzz build-web
