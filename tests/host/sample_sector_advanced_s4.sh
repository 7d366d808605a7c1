#!/usr/bin/env bash
# Writes the sample "f1" sector description with the advanced-S4 tables before its closing
# brace: a sector run on its own, without a top device, takes advanced S4 and reads them.
#   sample_sector_advanced_s4.sh SAMPLES_DIR > FILE
set -euo pipefail
sector=$1/tk_sector_f1.ddb
tables=$(dirname "$0")/../fixtures/tk_cram/sample_advanced_s4_tables.txt
test "$(tail -n 1 "$sector")" = "}" || { echo "$0: $sector does not end with its closing brace" >&2; exit 1; }
head -n -1 "$sector"
cat "$tables"
echo "}"
