#!/usr/bin/env bash
# Sets up, builds the game tree and starts the game on the bundled sample data.
# Extra arguments go to the game ("-AUTOSHUTDOWN:5", "-MAP:...").
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
# Lets the compiler cache share results between checkouts in other folders.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
build=${QN_GAME_BUILD_DIR:-build/game}
# Line tables only (-g1): stack traces keep files and lines, and g++ compiles
# about a quarter faster than with full debug information; the code is the same.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQN_BUILD_TESTS=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DQN_UNITY=ON -DQN_UNITY_BATCH=16
# Only what the game needs; "cmake --build build/game" builds the benchmarks and tools too.
cmake --build "$build" --target game_all
exec "$build/game/bin/DorvainsAshgrove" "$@"
