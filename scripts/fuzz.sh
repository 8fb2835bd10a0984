#!/usr/bin/env bash
# Builds the fuzz target with clang into build-fuzz and runs it for FUZZ_SECONDS (default 120).
# Any crash, hang or leak fails the script; its input is kept in tests/faults/crashes/, where the
# plain test faults.FuzzReplay.* replays it from then on.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-fuzz"
FUZZ_SECONDS="${FUZZ_SECONDS:-120}"

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANE_GUI=OFF -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF -DORVANE_SANITIZE=OFF -DORVANE_FUZZ=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target orvane_fuzz_ledger orvane_fuzz_seeds

# Seeds: the committed ones, and the sample ledger as the repository's data/*.sql make it today.
rm -rf "$BUILD/seeds" "$BUILD/artifacts"
mkdir -p "$BUILD/corpus" "$BUILD/artifacts"
"$BUILD/fuzz/orvane_fuzz_seeds" "$BUILD/seeds" "$ROOT/data/schema.sql" "$ROOT/data/sample.sql"

# Each run writes its file and commits to it: on a RAM disk that costs no disk syncs.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
echo "fuzz: running for ${FUZZ_SECONDS} s (log in $BUILD/fuzz.log)"
status=0
"$BUILD/fuzz/orvane_fuzz_ledger" -max_total_time="$FUZZ_SECONDS" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/" \
  "$BUILD/corpus" "$ROOT/fuzz/corpus" "$BUILD/seeds" >"$BUILD/fuzz.log" 2>&1 || status=$?

shopt -s nullglob
found=("$BUILD"/artifacts/*)
if [ "$status" -ne 0 ] || [ ${#found[@]} -gt 0 ]; then
  tail -n 60 "$BUILD/fuzz.log"
  mkdir -p "$ROOT/tests/faults/crashes"
  for f in "${found[@]}"; do
    cp "$f" "$ROOT/tests/faults/crashes/"
    echo "fuzz: kept $(basename "$f") in tests/faults/crashes/ as a regression case"
  done
  echo "fuzz: FAILED (exit $status)"
  exit 1
fi
grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|Done )" "$BUILD/fuzz.log" || true
echo "fuzz: no crash in ${FUZZ_SECONDS} s"
