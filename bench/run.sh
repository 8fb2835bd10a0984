#!/usr/bin/env bash
# Builds the benchmark suite in release mode, runs it and prints one table at the end (also written to
# build-bench/bench-table.md). The Google Benchmark lines go to stderr as they come.
#   bench/run.sh            10 000, 100 000 and 1 000 000 rows, then the program's start-up
#   bench/run.sh --quick    10 000 rows only, no start-up (ORVANE_BENCH_QUICK=1 does the same)
# Other arguments go to the suite, e.g. --benchmark_filter=locate or --sizes=100000.
# Generated ledgers are kept in $ORVANE_BENCH_CACHE (default /dev/shm/orvane-bench-cache).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
# On top of the program's: Google Benchmark, and Qt's SQLite driver for the QSqlTableModel peer.
orvane_install_packages "${ORVANE_PROGRAM_PACKAGES[@]}" libbenchmark-dev libqt6sql6-sqlite

BUILD="$ROOT/build-bench"
quick="${ORVANE_BENCH_QUICK:-0}"
for arg in "$@"; do [ "$arg" = "--quick" ] && quick=1; done

# The widgets layer serves the grid case, the program the start-up measurement.
orvane_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DORVANE_BENCH=ON -DORVANE_TESTS=OFF -DORVANE_GUI=ON

TABLE="$BUILD/bench-table.md"
"$BUILD/bench/orvane_bench" --table-out="$TABLE" "$@"

if [ "$quick" = "0" ]; then
  "$BUILD/bench/orvane_bench" --startup="$BUILD/src/app/Orvane" --table-out="$TABLE.startup"
  cat "$TABLE.startup" >> "$TABLE"
fi
echo
echo "Table written to $TABLE"
