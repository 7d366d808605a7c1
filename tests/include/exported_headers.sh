#!/usr/bin/env bash
# Every exported header compiles on its own from the exported folder alone, warning-free
# and included twice: a host includes any one of them first, and nothing of the
# library's inside is on its include path.
# Usage: exported_headers.sh CXX INCLUDE_DIR
set -euo pipefail
cxx=$1
include=$2

headers=("$include"/orbex/*.h)
[ -e "${headers[0]}" ] || { echo "no headers under $include/orbex"; exit 1; }
failed=0
for header in "${headers[@]}"; do
  name=orbex/$(basename "$header")
  if ! printf '#include "%s"\n#include "%s"\n' "$name" "$name" |
      "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I "$include" -x c++ -; then
    echo "not standalone: $name"
    failed=1
  fi
done
exit $failed
