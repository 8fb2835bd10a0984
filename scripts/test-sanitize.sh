#!/usr/bin/env bash
# The whole test suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan.
# Leaks are reported everywhere; scripts/lsan.supp names only allocations made inside Qt and system
# libraries for their own use.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-asan"

# -O1 -g1: the sanitizers' usual level, and line tables enough for their reports; builds far faster
# than -O2 -g, which matters on a two-core CI machine. No NDEBUG, so the debug checks run too.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="-O1 -g1" -DCMAKE_CXX_FLAGS="-O1 -g1" \
  -DORVANE_TESTS=ON -DORVANE_BENCH=OFF -DORVANE_SANITIZE=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)"

export QT_QPA_PLATFORM=offscreen
asan="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"

# Tests that drive Qt widgets; their leak stacks must be unwound through Qt to match the suppressions,
# which is slower, so only they pay for it.
gui='^(ui|app|resources|faults\.window)\.'
status=0
ASAN_OPTIONS="$asan" ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" --timeout 300 -E "$gui" || status=1
ASAN_OPTIONS="$asan:fast_unwind_on_malloc=0" \
  ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" --timeout 300 -R "$gui" || status=1
exit "$status"
