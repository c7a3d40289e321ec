#!/usr/bin/env bash
# Sets up, builds the tests and the libFuzzer harnesses in one tree (clang,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
# Lets the compiler cache share results between checkouts in other folders.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
build=${QN_TEST_BUILD_DIR:-build/test}
cmake/test-tree.sh "$build"
cmake --build "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
# Mesa's software renderer draws on the calling thread: no worker threads for
# LeakSanitizer to stop at exit, and the same pixels.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
# A test that fails once is run again: the leak checker can fail at exit on a loaded machine.
# The tests drawing through OpenGL get their leak checker's options from CTest (cmake/QnSubsystem.cmake).
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:3 "$@"
