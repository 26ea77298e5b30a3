#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests.
#
#   ./test.sh                     the optimised build, in build/
#   ./test.sh release asan tsan   each of these presets in turn
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-packages build run test
scripts/format --check

for preset in "${@:-release}"; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" --parallel "$(nproc)"
  ctest --preset "$preset" --parallel "$(nproc)"
done
