#!/usr/bin/env bash
# Configures the sanitizer tree in which the tests and the libFuzzer harnesses
# are built together: cmake/test-tree.sh <build folder> [<cmake option>...]
# (-DQN_UNITY=OFF compiles file by file). clang-14 with
# AddressSanitizer and UndefinedBehaviorSanitizer, libFuzzer's coverage in every
# library. A tree configured earlier with another compiler is configured afresh.
set -euo pipefail
build=$1
shift
fresh=()
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-14$' "$build/CMakeCache.txt"; then
  fresh=(--fresh)
fi
cmake "${fresh[@]}" -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQN_SANITIZE=ON -DQN_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQN_UNITY=ON "$@"
