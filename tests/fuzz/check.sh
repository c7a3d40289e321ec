#!/usr/bin/env bash
# CI: builds every harness, replays each committed corpus and fuzzes each for a few seconds.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
seconds=${QN_FUZZ_SECONDS:-3}
"$here/build.sh"
for source in "$here"/*Fuzz.cpp; do
  name=$(basename "$source" Fuzz.cpp)
  echo "== $name: corpus replay and a ${seconds}s run"
  "$here/run.sh" "$name" "$seconds" -close_fd_mask=3 >/dev/null 2>"${TMPDIR:-/tmp}/qn-fuzz-$name.log" || {
    tail -n 60 "${TMPDIR:-/tmp}/qn-fuzz-$name.log" >&2
    echo "fuzz harness $name failed" >&2
    exit 1
  }
  grep -E "^(stat::number_of_executed_units|#[0-9]+ +DONE)" "${TMPDIR:-/tmp}/qn-fuzz-$name.log" || true
done
