#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under ASan and UBSan into fuzz-build/.
#   tests/fuzz/build.sh && fuzz-build/tests/fuzz/fuzz_<name> -max_total_time=600 tests/fuzz/seeds/<name>
set -euo pipefail
cd "$(dirname "$0")/../.."
CC=clang CXX=clang++ cmake -S . -B fuzz-build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTALLYFOX_FUZZ=ON -DTALLYFOX_GUI=OFF -DTALLYFOX_TESTS=OFF >/dev/null
cmake --build fuzz-build -j "$(nproc)"
