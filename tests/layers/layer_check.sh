#!/usr/bin/env bash
# The layer check refuses each kind of upward include on a small tree made for it, and
# passes the repository as it is.
# Usage: layer_check.sh REPOSITORY_ROOT
set -euo pipefail
root=$1
check=$root/scripts/check_layers.sh

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# Writes a source file in the tree with the given include lines.
source_file() {
  local path=$tree/$1
  shift
  mkdir -p "$(dirname "$path")"
  printf '%s\n' "$@" >"$path"
}

# Allowed: down the layers, within a layer, the exported folder from anywhere,
# operating-system headers inside platform/, and a host's own and system headers.
source_file include/orbex/orbex_a.h '#include "orbex/orbex_export.h"' '#include <cstdint>'
source_file orbex/vocabulary/v.h '#include <cstdint>'
source_file platform/base/b.cpp '#include "orbex/orbex_internal_error.h"' '#include <sys/stat.h>' '#include <unistd.h>'
source_file platform/devdb/d.cpp '#include "platform/base/b.h"' '#include "orbex/vocabulary/v.h"'
source_file orbex/core/c.cpp '#include "orbex/core/c.h"' '#include "platform/devdb/d.h"' '#include "orbex/orbex_igen.h"'
source_file orbex/frame_mgr/f.cpp '#include "orbex/core/c.h"' '#include "orbex/frame_mgr/programming_sequence.pb.h"'
source_file orbex/group/g.cpp '#include "orbex/frame_mgr/f.h"' '#include "orbex/core/c.h"' '#include <zlib.h>'
source_file examples/host/main.cpp '#include "orbex/orbex_igen.h"' '#include "host_options.h"' '#include <unistd.h>'

# Refused, one line each: a host reaching past the exported folder too.
source_file include/orbex/orbex_b.h '#include "orbex/core/c.h"'
source_file orbex/vocabulary/w.cpp '#include "platform/base/b.h"'
source_file platform/base/e.cpp '#include "platform/devdb/d.h"'
source_file platform/devdb/p.cpp '#include <orbex/core/c.h>'
source_file orbex/core/u.cpp '#include "orbex/frame_mgr/f.h"'
source_file orbex/frame_mgr/h.h '#include "orbex/group/g.h"'
source_file orbex/frame_mgr/o.cpp '  #  include <unistd.h>'
source_file orbex/core/n.cpp '#include "orbex/engine/x.h"'
source_file orbex/engine/x.cpp '#include "orbex/core/c.h"'
source_file examples/host/host_check.cpp '#include "platform/devdb/d.h"'
source_file examples/host/host_options.h '#include "orbex/core/c.h"'
source_file examples/host/host_data.cpp '#include "../../platform/base/b.h"'

expected='examples/host/host_check.cpp:1: the host includes "platform/devdb/d.h", which is not in the exported folder
examples/host/host_data.cpp:1: the host includes "../../platform/base/b.h", which is not in the exported folder
examples/host/host_options.h:1: the host includes "orbex/core/c.h", which is not in the exported folder
include/orbex/orbex_b.h:1: includes "orbex/core/c.h" from a higher layer
orbex/core/n.cpp:1: includes "orbex/engine/x.h", which lies in no layer
orbex/core/u.cpp:1: includes "orbex/frame_mgr/f.h" from a higher layer
orbex/engine/x.cpp: its folder has no layer
orbex/frame_mgr/h.h:1: includes "orbex/group/g.h" from a higher layer
orbex/frame_mgr/o.cpp:1: operating-system header <unistd.h> outside platform/
orbex/vocabulary/w.cpp:1: includes "platform/base/b.h" from a higher layer
platform/base/e.cpp:1: includes "platform/devdb/d.h" from a higher layer
platform/devdb/p.cpp:1: includes "orbex/core/c.h" from a higher layer'

status=0
found=$(bash "$check" "$tree" 2>/dev/null) || status=$?
if [ "$status" -ne 1 ]; then
  echo "the check passed a tree with upward includes (status $status)"
  exit 1
fi
if [ "$(sort <<<"$found")" != "$expected" ]; then
  echo "the check reported:"
  echo "$found"
  echo "expected:"
  echo "$expected"
  exit 1
fi

bash "$check" "$root"
