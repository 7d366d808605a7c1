#!/usr/bin/env bash
# Fails, listing every offending line, when an include of the library points up the
# layers (docs/architecture.md), when a source lies in a folder that has no layer, when
# code outside platform/ includes an operating-system header, or when the sample host
# (examples/) includes anything of the library but the exported folder.
# Usage: check_layers.sh [REPOSITORY_ROOT]   (default: the repository of this script)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# Sets `rank` to the layer of a repository path, lowest first, or to nothing for a
# path outside the layers. The exported interface sits beneath every layer: it
# includes nothing of the library, and every layer may include it.
rank_of() {
  case $1 in
    include/orbex/*) rank=0 ;;
    orbex/vocabulary/*) rank=1 ;;
    platform/base/*) rank=2 ;;
    platform/devdb/*) rank=3 ;;
    orbex/core/*) rank=4 ;;
    orbex/frame_mgr/*) rank=5 ;;
    orbex/group/*) rank=6 ;;
    *) rank= ;;
  esac
}

# Operating-system headers, which only the platform layer may include.
os_header='^(unistd\.h|fcntl\.h|dirent\.h|dlfcn\.h|pthread\.h|termios\.h|poll\.h|sys/.*|windows\.h)$'

problems=0
report() {
  echo "$1"
  problems=$((problems + 1))
}

checked=0
while IFS= read -r file; do
  rank_of "$file"
  own=$rank
  if [ -z "$own" ]; then
    report "$file: its folder has no layer"
    continue
  fi
  while IFS=: read -r line text; do
    [[ $text =~ include[[:space:]]*[\<\"]([^\>\"]*) ]] && name=${BASH_REMATCH[1]}
    checked=$((checked + 1))
    if [[ $name =~ $os_header ]]; then
      case $file in
        platform/*) ;;
        *) report "$file:$line: operating-system header <$name> outside platform/" ;;
      esac
      continue
    fi
    # Standard, third-party and same-folder headers need no check; a host-style
    # "orbex/<file>" names the exported folder.
    case $name in
      orbex/*/* | platform/*) rank_of "$name" ;;
      orbex/*) rank_of "include/$name" ;;
      *) continue ;;
    esac
    if [ -z "$rank" ]; then
      report "$file:$line: includes \"$name\", which lies in no layer"
    elif [ "$rank" -gt "$own" ]; then
      report "$file:$line: includes \"$name\" from a higher layer"
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" || true)
done < <(find include orbex platform -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

# The sample host is built as any host is, with include/ alone on its include path: of
# the library it may name the exported folder only ("orbex/<file>"). Its own headers and
# the system's, operating-system headers included, are its own affair.
while IFS= read -r file; do
  while IFS=: read -r line text; do
    [[ $text =~ include[[:space:]]*[\<\"]([^\>\"]*) ]] && name=${BASH_REMATCH[1]}
    checked=$((checked + 1))
    case $name in
      orbex/*/* | platform/* | *../*)
        report "$file:$line: the host includes \"$name\", which is not in the exported folder" ;;
    esac
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" || true)
done < <(find examples -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

if [ "$problems" -ne 0 ]; then
  echo "layer check: $problems problem(s) in $checked includes" >&2
  exit 1
fi
echo "layer check: $checked includes, none points up a layer"
