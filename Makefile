# The two commands a new user runs:  make demo  (the main job)  and  make test.
# Each installs what is missing, configures and builds first.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

PREFIX ?= /usr/local
# What make install and make deb build and ship; each widget joins when its
# toolkit is installed.
SHIPPED = tessel tessel_ocx tessel_embed
SHIPPED += $(if $(shell pkg-config --exists Qt6Widgets && echo yes),tessel_qt6 qt_editor)
SHIPPED += $(if $(shell pkg-config --exists Qt5Widgets && echo yes),tessel_qt5 qt5_editor)
SHIPPED += $(if $(shell pkg-config --exists gtk4 && echo yes),tessel_gtk tessel_gtk_viewer)
SHIPPED += $(if $(shell pkg-config --exists gtk+-3.0 && echo yes),tessel_gtk3 tessel_gtk3_viewer)

.PHONY: all deps deps-build configure build demo test test-release test-asan bench fuzz install deb clean docs

all: build

# What building and running need; the tests' packages come with `make test`.
deps-build:
	@scripts/install-deps build
deps:
	@scripts/install-deps test

# Configured anew each time, so that packages installed since are found.
configure:
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: deps
	@$(MAKE) --no-print-directory configure
	cmake --build build -j $(JOBS)

build-asan: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_SANITIZE=ON -DTESSEL_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build build-asan -j $(JOBS)

# The demo builds only the program, the module, the libraries and the art.
demo: deps-build
	@$(MAKE) --no-print-directory configure
	cmake --build build -j $(JOBS) --target tessel tessel_ocx examples_art
	@scripts/demo

# The installed tree (see cmake/Install.cmake): make install PREFIX=DIR.
install: deps-build
	@$(MAKE) --no-print-directory configure
	cmake --build build -j $(JOBS) --target $(SHIPPED)
	cmake --install build --prefix $(PREFIX)

# A Debian package of the same tree, in build/ (install it with apt).
deb: deps-build
	@$(MAKE) --no-print-directory configure
	cmake --build build -j $(JOBS) --target $(SHIPPED)
	cd build && cpack -G DEB

test-release: build
	ctest --test-dir build -j $(JOBS) --output-on-failure

test-asan: build-asan
	ctest --test-dir build-asan -j $(JOBS) --output-on-failure

test: test-release test-asan
	@scripts/fuzz-smoke

bench: build
	@# The machines are shared: each figure is the median of five runs.
	@for b in build/bin/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "_median|^Benchmark"; done
	@if [ -x build/bin/app_startup ]; then echo "== build/bin/app_startup"; build/bin/app_startup; fi
	@echo "== bench/message_memory.lua"; build/bin/tessel run --headless bench/message_memory.lua 2>/dev/null
	@if [ -f bench/bench_python.py ] && [ -x /usr/bin/python3 ]; then echo "== bench/bench_python.py"; TESSEL_BUILD_DIR=build /usr/bin/python3 bench/bench_python.py; fi

# The guide's pictures, drawn again by their scripts (each names its screen
# size on its first line, and may name a --scale on its second), and the
# reference checked against the type library.
docs: build
	@set -e; art=$$(mktemp -d); trap 'rm -rf "$$art"' EXIT; \
	for s in docs/pictures/*.lua; do \
	  size=$$(sed -n '1s/^-- screen: //p' $$s); [ -n "$$size" ] || continue; \
	  scale=$$(sed -n '2s/^-- scale: //p' $$s); \
	  echo "drawing $${s%.lua}.png"; \
	  build/bin/tessel run --headless --screen $$size --scale $${scale:-1} --png $${s%.lua}.png $$s "$$art"; \
	done
	build/bin/reference_facts --check docs/reference.md
	@echo "drawing docs/pictures/one-way.svg"; python3 docs/pictures/one-way.py
	@if [ -x build/bin/qt_editor ]; then echo "drawing docs/pictures/qt-editor.png"; \
	  QT_QPA_PLATFORM=offscreen build/bin/qt_editor build/examples-art docs/pictures/qt-editor.html --grab docs/pictures/qt-editor.png; fi
	@# The Python widgets' pictures: the programs of docs/python.md, run on an X server of their own.
	@if [ -x /usr/bin/python3 ] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then \
	  TESSEL_BUILD_DIR=build TESSEL_PICTURES=$(CURDIR)/docs/pictures /usr/bin/python3 bindings/python/tests/test_docs.py; fi

FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DTESSEL_FUZZ=ON -DTESSEL_TESTS=ON -DTESSEL_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz-smoke build-fuzz

clean:
	rm -rf build build-asan build-fuzz
