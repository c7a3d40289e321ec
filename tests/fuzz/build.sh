#!/usr/bin/env bash
# Builds every libFuzzer harness in the tests' sanitizer tree (build/test, or
# $QN_TEST_BUILD_DIR; configured as run-tests.sh does) into <tree>/fuzz.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
build=${QN_TEST_BUILD_DIR:-build/test}
cmake/test-tree.sh "$build" >/dev/null
cmake --build "$build" --target qn_fuzz_all qn_fuzz_seeds "$@"
