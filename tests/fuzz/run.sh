#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and runs each for SECONDS (default 20), one after another:
#
#   tests/fuzz/run.sh [SECONDS] [HARNESS-REGEX]
#
# The build goes to build-fuzz/ (FUZZ_BUILD_DIR), with FUZZ_JOBS compile jobs (default 2). Inputs
# that crash or break an invariant land in build-fuzz/artifacts/; new coverage in build-fuzz/corpus/.
set -euo pipefail
seconds=${1:-20}
filter=${2:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
cxx=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}
[ -n "$cxx" ] || { echo "run.sh: clang++ not found (apt-get install clang-14 libclang-rt-14-dev)" >&2; exit 2; }

cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DZERBOSTAN_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build "$build" --parallel "${FUZZ_JOBS:-2}"
cd "$build"
ctest --output-on-failure ${filter:+-R "$filter"}
