#!/usr/bin/env bash
# Writes the batch converter's expected transcripts (tests/e2e/expected/) anew from what the
# converter does now, then shows what changed. Run it after a deliberate change of behaviour,
# review every difference (git diff tests/e2e/expected), and commit the ones that are meant.
#
#   tests/e2e/regenerate.sh [BUILD_DIR]     (default: build)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALLYFOX_GUI=OFF
fi
cmake --build "$build" --target test_e2e tallyfox-convert
rm -rf "$root/tests/e2e/expected"
TALLYFOX_E2E_REGENERATE=1 "$build/tests/test_e2e" --gtest_filter='Corpus/*:Policies/*' >/dev/null
git -C "$root" status --short -- tests/e2e/expected | head -50
git -C "$root" diff --stat -- tests/e2e/expected | tail -1
