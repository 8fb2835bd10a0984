#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest:
# the normal build, then the sanitizer build and a bounded fuzz run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$ROOT/scripts/setup.sh"
orvane_install_packages "${ORVANE_PACKAGES[@]}"
# The number conversions are tested under a locale whose decimal point is a comma.
orvane_ensure_locale de_DE.UTF-8
export QT_QPA_PLATFORM=offscreen
orvane_build "$ROOT/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TESTS=ON
ctest --test-dir "$ROOT/build-test" --output-on-failure -j "$(nproc)"
"$ROOT/scripts/test-sanitize.sh"
"$ROOT/scripts/fuzz.sh"
