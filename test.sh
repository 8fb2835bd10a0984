#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest:
# the normal build, then the sanitizer build and a bounded fuzz run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$ROOT/scripts/setup.sh"
# On top of the program's: GoogleTest; Google Benchmark, so the benchmarks are built with the tests and
# cannot fall behind the code; the MinGW-w64 cross tools of the Windows checks
# (tools/check-windows.sh); clang and its runtimes (libFuzzer, the sanitizers) for scripts/fuzz.sh;
# locale-gen for the locale below. The sanitizer build uses g++'s own runtimes.
orvane_install_packages "${ORVANE_PROGRAM_PACKAGES[@]}" \
  libgtest-dev libbenchmark-dev \
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  clang libclang-rt-14-dev \
  locales
# The number conversions are tested under a locale whose decimal point is a comma.
orvane_ensure_locale de_DE.UTF-8
export QT_QPA_PLATFORM=offscreen
orvane_build "$ROOT/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TESTS=ON -DORVANE_BENCH=ON
ctest --test-dir "$ROOT/build-test" --output-on-failure -j "$(nproc)"
"$ROOT/scripts/test-sanitize.sh"
"$ROOT/scripts/fuzz.sh"
