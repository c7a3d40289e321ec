#!/usr/bin/env bash
# CI: replays each committed corpus and fuzzes each harness for a few seconds,
# from the tests' sanitizer tree (build/test, or $QN_TEST_BUILD_DIR) as
# run-tests.sh built it. Fails when a <Name>Fuzz.cpp has no qn_fuzz line.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds=${QN_FUZZ_SECONDS:-3}
build=${QN_TEST_BUILD_DIR:-build/test}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

harnesses=()
missing=0
for source in "$here"/*Fuzz.cpp; do
  name=$(basename "$source" Fuzz.cpp)
  harnesses+=("$name")
  if ! grep -Eq "^[[:space:]]*qn_fuzz\($name([[:space:]]|\))" "$here/CMakeLists.txt"; then
    echo "fuzz harness $name is not built: add qn_fuzz($name <libraries>) to tests/fuzz/CMakeLists.txt" >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ] || exit 1

[ -f "$build/build.ninja" ] || { echo "$build is not configured: run ./run-tests.sh" >&2; exit 2; }
# Up to date after run-tests.sh: this only checks.
cmake --build "$build" --target qn_fuzz_all >/dev/null
export QN_FUZZ_BUILD_DIR="$build/fuzz"
for name in "${harnesses[@]}"; do
  [ -x "$QN_FUZZ_BUILD_DIR/${name}Fuzz" ] || { echo "fuzz harness $name was not built in $build" >&2; exit 1; }
done

# One harness: its corpus replayed and a short run; the log stays for a failure.
logs=$(mktemp -d "${TMPDIR:-/tmp}/qn-fuzz.XXXXXX")
trap 'rm -rf "$logs"' EXIT
run_one() {
  local name=$1 log="$logs/$1.log"
  if "$here/run.sh" "$name" "$seconds" -close_fd_mask=3 >/dev/null 2>"$log"; then
    echo "== $name: $(grep -E '^stat::number_of_executed_units' "$log" || echo done)"
  else
    tail -n 60 "$log" >&2
    echo "fuzz harness $name failed" >&2
    return 1
  fi
}

# Each harness uses one core: as many run at once as there are cores.
jobs=${QN_FUZZ_JOBS:-$(nproc)}
failed=0
running=0
for name in "${harnesses[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
[ "$failed" -eq 0 ] || exit 1
echo "${#harnesses[@]} fuzz harnesses replayed and run, $jobs at a time"
