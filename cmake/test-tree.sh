#!/usr/bin/env bash
# Configures the sanitizer tree in which the tests and the libFuzzer harnesses
# are built together: cmake/test-tree.sh <build folder> [<cmake option>...]
# (-DQN_UNITY=OFF compiles file by file; the batch size is set again, so that a
# tree configured before has the batches CI builds). clang-14 with
# AddressSanitizer and UndefinedBehaviorSanitizer, libFuzzer's coverage in every
# library. A tree configured earlier with another compiler is configured afresh.
set -euo pipefail
build=$1
shift
fresh=()
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-14$' "$build/CMakeCache.txt"; then
  fresh=(--fresh)
fi
# Line tables only (-g1): the sanitizers' reports keep files and lines, and a
# batch compiles 7 to 12% faster than with full debug information. -O1, as
# AddressSanitizer advises: a headless game turn costs 60% less CPU than at
# -O0, and the program tests are whole games; the test binaries' own files stay
# at -O0 (qn_test_flags), where the longer compile would not pay.
# (-DCMAKE_CXX_FLAGS_DEBUG=-g as an option of this script brings full
# debug information at -O0 back.)
cmake "${fresh[@]}" -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQN_SANITIZE=ON -DQN_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQN_UNITY=ON -DQN_UNITY_BATCH=16 \
  "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" "$@"
