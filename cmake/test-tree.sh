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
# batch compiles 7 to 12% faster than with full debug information
# (-DCMAKE_CXX_FLAGS_DEBUG=-g as an option of this script brings it back).
cmake "${fresh[@]}" -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQN_SANITIZE=ON -DQN_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQN_UNITY=ON -DQN_UNITY_BATCH=16 \
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 "$@"
