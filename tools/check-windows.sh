#!/usr/bin/env bash
# What can be checked of the Windows build here, with Debian's MinGW-w64 cross tools.
#   check-windows.sh res RCFILE OUT.res READER [ARGS...]
#       compiles RCFILE to the plain .res format, then runs READER OUT.res ARGS... on it
#   check-windows.sh db SRCDIR WORKDIR
#       compiles every .cpp of SRCDIR (listed now, not at configure time) and every header on its
#       own, as C++20 with warnings as errors, against a copy of sqlite3.h and nothing else of /usr/include
# Exits 77, which ctest counts as skipped, only when the MinGW tools are not installed.
set -euo pipefail

skip() { echo "SKIP: $*"; exit 77; }

find_tool() {
  local t
  for t in "$@"; do
    if command -v "$t" >/dev/null 2>&1; then command -v "$t"; return 0; fi
  done
  return 1
}

mode="${1:-}"
case "$mode" in
  res)
    [ $# -ge 4 ] || { echo "usage: $0 res RCFILE OUT.res READER [ARGS...]" >&2; exit 2; }
    rc="$2"; out="$3"; shift 3
    windres=$(find_tool x86_64-w64-mingw32-windres) || skip "x86_64-w64-mingw32-windres is not installed"
    # windres preprocesses the script with the cross C compiler.
    find_tool x86_64-w64-mingw32-gcc x86_64-w64-mingw32-gcc-posix >/dev/null \
      || skip "x86_64-w64-mingw32-gcc is not installed"
    mkdir -p "$(dirname "$out")"
    rm -f "$out"
    # File names in the script are relative to its own folder.
    (cd "$(dirname "$rc")" && "$windres" -O res "$(basename "$rc")" -o "$out")
    reader="$1"; shift
    exec "$reader" "$out" "$@"
    ;;
  db)
    [ $# -eq 3 ] || { echo "usage: $0 db SRCDIR WORKDIR" >&2; exit 2; }
    src=$(cd "$2" && pwd); work="$3"
    cxx=$(find_tool x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++) \
      || skip "the MinGW-w64 C++ cross compiler is not installed"
    [ -f /usr/include/sqlite3.h ] || { echo "sqlite3.h is missing (libsqlite3-dev)" >&2; exit 1; }
    rm -rf "$work"
    mkdir -p "$work/include" "$work/units"
    cp /usr/include/sqlite3.h "$work/include/"
    shopt -s nullglob
    units=("$src"/*.cpp)
    for h in "$src"/*.h; do
      # Each header must also stand on its own.
      u="$work/units/$(basename "$h" .h)_h.cpp"
      printf '#include "%s"\n' "$h" > "$u"
      units+=("$u")
    done
    if [ ${#units[@]} -eq 0 ]; then
      echo "no sources in $src" >&2
      exit 1
    fi
    # One compiler per core; xargs exits non-zero when any unit fails.
    printf '%s\0' "${units[@]}" | xargs -0 -n 1 -P "$(nproc 2>/dev/null || echo 2)" \
      "$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Werror -I "$work/include" -I "$src" -fsyntax-only \
      || { echo "$src does not cross-compile cleanly (see the compiler's messages above)" >&2; exit 1; }
    echo "${#units[@]} units of $src cross-compile cleanly"
    ;;
  *)
    echo "usage: $0 res|db ..." >&2
    exit 2
    ;;
esac
