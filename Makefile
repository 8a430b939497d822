# The two commands a new user runs:  make demo  (the main job)  and  make test.
# Each installs what is missing, configures and builds first.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build demo test test-release test-asan bench fuzz clean

all: build

deps:
	@scripts/install-deps

build/build.ninja: | deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: deps build/build.ninja
	cmake --build build -j $(JOBS)

build-asan/build.ninja: | deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_SANITIZE=ON -DTESSEL_BENCH=OFF $(CMAKE_FLAGS)

build-asan: deps build-asan/build.ninja
	cmake --build build-asan -j $(JOBS)

demo: build
	@scripts/demo

test-release: build
	ctest --test-dir build -j $(JOBS) --output-on-failure

test-asan: build-asan
	ctest --test-dir build-asan -j $(JOBS) --output-on-failure

test: test-release test-asan
	@scripts/fuzz-smoke

bench: build
	@# The machines are shared: each figure is the median of five runs.
	@for b in build/bin/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "_median|^Benchmark"; done
	@if [ -f bench/bench_python.py ] && [ -x /usr/bin/python3 ]; then echo "== bench/bench_python.py"; TESSEL_BUILD_DIR=build /usr/bin/python3 bench/bench_python.py; fi

FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DTESSEL_FUZZ=ON -DTESSEL_TESTS=ON -DTESSEL_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz-smoke build-fuzz

clean:
	rm -rf build build-asan build-fuzz
