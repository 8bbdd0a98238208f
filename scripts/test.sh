#!/usr/bin/env bash
# Sets everything up, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the whole test suite through CTest.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CALVETRA_TEST_BUILD:-$here/build-test}"

"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$build" -DCALVETRA_SANITIZE=ON -DCALVETRA_BENCH=OFF
cd "$build"
# A test that fails is run once more: a few bus-timing tests can miss their
# bounds when the sanitizers and a parallel run load both cores. Both runs
# are in the output; a fault that fails twice still fails the suite.
# CALVETRA_TEST_JOBS sets how many tests run at once (by default one per core).
ctest --output-on-failure -j "${CALVETRA_TEST_JOBS:-${CALVETRA_JOBS:-$(nproc)}}" --repeat until-pass:2
