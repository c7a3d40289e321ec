#!/usr/bin/env bash
# Runs one harness for a time: tests/fuzz/run.sh <Name> <seconds> [libFuzzer options...]
# The harnesses are in <tree>/fuzz of the tests' sanitizer tree (build/test; build.sh
# builds them). New inputs go to build/test/fuzz/work/<Name> (the committed corpus is
# only read); a crash lands in build/test/fuzz/crashes/<Name>/: fix it and copy the
# input into corpus/<Name>/.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 <harness name> <seconds> [libFuzzer options...]" >&2; exit 2; }
name=$1
seconds=$2
shift 2
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
tree=${QN_TEST_BUILD_DIR:-build/test}
case "$tree" in /*) ;; *) tree="$root/$tree" ;; esac
build=${QN_FUZZ_BUILD_DIR:-$tree/fuzz}
binary="$build/${name}Fuzz"
[ -x "$binary" ] || { echo "$binary is not built: run tests/fuzz/build.sh" >&2; exit 2; }
work="$build/work/$name"
crashes="$build/crashes/$name"
mkdir -p "$work" "$crashes" "$here/corpus/$name"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$crashes/" "$@" "$work" "$here/corpus/$name"
