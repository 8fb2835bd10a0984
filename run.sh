#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the sample ledger.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$ROOT/scripts/setup.sh"
orvane_install_packages "${ORVANE_PROGRAM_PACKAGES[@]}"
orvane_build "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TESTS=OFF
exec "$ROOT/build/src/app/Orvane" "$@"
