#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the whole suite, then the
# core library's tests again under AddressSanitizer and UndefinedBehaviorSanitizer, then a
# short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
# ccache keeps compiled objects between runs (and between clones: paths are taken relative).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

echo "== build and test"
cmake -S . -B build -G Ninja -DQW_BENCH=ON "${launcher[@]}" >/dev/null
cmake --build build -j "$jobs"

echo "== fuzz targets (short run)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DQW_FUZZ=ON -DQW_TESTS=OFF -DQW_CORE_ONLY=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
scripts/fuzz-smoke.sh build-fuzz

echo "== core tests with sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQW_SANITIZE=ON -DQW_CORE_ONLY=ON "${launcher[@]}" >/dev/null
cmake --build build-asan -j "$jobs" --target qw_core_tests qw
# One process for the whole suite: sanitizer start-up per test would dominate the run.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 build-asan/tests/qw_core_tests --gtest_brief=1

echo "== all tests"
ctest --test-dir build --output-on-failure -j "$jobs"
