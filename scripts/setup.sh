#!/usr/bin/env bash
# Shared set-up of run.sh, test.sh and bench/run.sh: Debian packages, then configure and build.
# Sourced; expects $ROOT. Installs only what is missing.
set -euo pipefail

# What building and running the program needs: the compiler and CMake, Qt's Widgets with its tools (moc,
# uic, rcc) and the OpenGL headers its Gui module asks for, and SQLite. Each script adds its own to these.
ORVANE_PROGRAM_PACKAGES=(
  cmake g++ make
  qt6-base-dev qt6-base-dev-tools libgl-dev libsqlite3-dev
)

orvane_install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Makes a locale available, generating it when the system lacks it (`orvane_ensure_locale de_DE.UTF-8`).
orvane_ensure_locale() {
  local name="$1" compact
  compact="$(echo "${name}" | sed 's/UTF-8$/utf8/')"
  if locale -a 2>/dev/null | grep -qx "${compact}"; then
    return 0
  fi
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Generating the locale ${name}"
  if grep -q "^# *${name} " /etc/locale.gen; then
    $sudo sed -i "s/^# *\(${name} .*\)/\1/" /etc/locale.gen
  elif ! grep -q "^${name} " /etc/locale.gen; then
    echo "${name} UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  fi
  $sudo locale-gen >/dev/null
}

orvane_build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" "$@"
  cmake --build "$dir" -j "$(nproc)"
}
