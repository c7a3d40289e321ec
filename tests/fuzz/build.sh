#!/usr/bin/env bash
# Builds every libFuzzer harness with clang into build/fuzz (or $QN_FUZZ_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/../.."
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
build=${QN_FUZZ_BUILD_DIR:-build/fuzz}
cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" --target qn_fuzz_all "$@"
