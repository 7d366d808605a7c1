#!/usr/bin/env bash
# Writes real-size TALVIK sector-array devices, scaled from the sample in data/devices:
# a 4 x 2 grid of eight "f1" sectors whose CRAM image has 192 x S rows of 2304 bits
# (twelve times the sample's 192-bit row, with its DR0, DR1, phantom bits and bit swaps
# twelve times as wide), every sixth row a spare row as rows 5 and 11 of the sample.
#
#   bench/make_devices.sh OUT_DIR [S]...        (default S: 1 4 16 64)
#
# For each S two devices are written, one per DR0 bit map:
#   OUT_DIR/s<S>-down/  the sample's map: DR0 is shifted out highest bit first
#   OUT_DIR/s<S>-up/    DR0 in row order, as DR1 is
# Each directory holds the family files (copied from data/devices, so sectors find
# theirs beside the top one), the grid device tk_grid.ddb and the sector device
# tk_sector_f1.ddb. The devices keep TK_MINICHIP as device type, so their frames are
# built as the sample's are: plain DR0 and DR1 runs behind packet headers. S4-only
# tables (S4 maps, 4-bit masks, S4 lists) are left out; plain frames never read them.
set -euo pipefail

if [[ $# -lt 1 || "$1" == -* ]]; then
    echo "usage: $0 OUT_DIR [S]..." >&2
    exit 2
fi
out=$1
shift
scales=("$@")
[[ ${#scales[@]} -gt 0 ]] || scales=(1 4 16 64)

samples=$(cd "$(dirname "$0")/../data/devices" && pwd)
if [[ "$(realpath -m "$out")/" == "$samples/"* ]]; then
    echo "$0: $out lies inside data/devices; write the generated devices elsewhere" >&2
    exit 2
fi

readonly SLICES=12              # 192-bit slices of the sample's row in one scaled row
readonly COLS=$((192 * SLICES))  # 2304 bits a row
readonly DR0=$((96 * SLICES))    # 1152
readonly DR1=$((96 * SLICES))    # 1152, of which the last 384 are ERAM phantom bits
readonly PHANTOM=$((32 * SLICES))
readonly ERAM_DRA=$((64 * SLICES))
readonly SPARE_EVERY=6  # row r is spare when r % 6 == 5

# The numbers on stdin as a comma list, eight to a line.
number_list() {
    awk '{ printf "%s%s", (NR > 1 ? (NR % 8 == 1 ? ",\n             " : ", ") : ""), $1 } END { print "" }'
}

grid_device() {
    local rows=$1
    cat <<EOF
# A TALVIK device with a grid of 4 x 2 "f1" sectors of ${rows} CRAM rows each, made by
# bench/make_devices.sh from the sample tk_minichip.ddb.

device {
  family: "TALVIK"
  device: "TK_MINICHIP"

  parameter { type: "ARRAY_COUNT" block: "SECTOR_ARRAY" values: [4, 2] }
  parameter { type: "ARRAY_TYPE" block: "SECTOR_ARRAY" values: [2, 2, 2, 2, 2, 2, 2, 2] }

  # One row per sector, x fastest: CNOC x address, CNOC y address, CNOC flag on even x.
  argument {
    type: "CNOC_ADDRESSES"
    block: "SECTOR_ARRAY"
    width: 3
    rows: 8
    values: [ 0, 0, 1,  1, 0, 0,  2, 0, 1,  3, 0, 0,
              0, 1, 1,  1, 1, 0,  2, 1, 1,  3, 1, 0 ]
  }

  # Each CRAM row of a sector is one IP row of one frame, as in the sample.
  argument { type: "BROW_SIZE" block: "SECTOR_ARRAY" width: 1 values: [${rows}] }
  argument { type: "BROW_FRAME_SIZE" block: "SECTOR_ARRAY" width: 1 values: [1] }

  option { type: "ERROR_DETECTION" bit_index: 32 bit_count: 1 default_bits: 1 }
}
EOF
}

# The DR0 part of a bit map between row bits and frame bits: downward as the sample's.
dr0_run() {
    local direction=$1
    if [[ $direction == down ]]; then
        echo "    run { start: $((DR0 - 1)) step: -1 count: ${DR0} }"
    else
        echo "    run { start: 0 count: ${DR0} }"
    fi
}

sector_device() {
    local rows=$1 direction=$2
    local frames=$((rows - rows / SPARE_EVERY))
    local data_bits=$((COLS - PHANTOM))
    cat <<EOF
# An "f1" sector of ${rows} CRAM rows of ${COLS} bits, made by bench/make_devices.sh from the
# sample tk_sector_f1.ddb; DR0 bit map: ${direction}.

device {
  family: "TALVIK_SECTOR"
  device: "TK_SECTOR_F1"

  parameter { type: "TK_IP_OFFSET" block: "CNT_FW" values: [0] }
  parameter { type: "TK_IP_WIDTH" block: "CNT_FW" values: [32] }

  # ${rows} rows, every sixth a spare row: ${frames} bitstream frames of DR0 (${DR0} bits)
  # and DR1 (${DR1} bits, the last ${PHANTOM} ERAM phantom bits).
  parameter { type: "CRAM_ALGO" block: "CRAM" values: [7] }
  parameter { type: "CRAM_FRAME_COUNT" block: "CRAM" values: [${rows}] }
  parameter { type: "CRAM_BIT_COUNT" block: "CRAM" values: [${COLS}] }
  parameter { type: "DRAS" block: "CRAM" values: [${DR0}, ${DR1}, ${ERAM_DRA}, ${ERAM_DRA}] }

  argument {
    type: "CRAM_SPARE_ROWS" block: "CRAM" width: 2
    values: [$(seq $((SPARE_EVERY - 1)) "$SPARE_EVERY" $((rows - 1)) | awk '{ print $1; print $1 }' | number_list)]
  }
  argument { type: "TK_DR1_ERAM_PHTOM" block: "CRAM" width: 2 values: [${data_bits}, $((COLS - 1))] }

  argument {
    type: "CRAM_SOF_FRAME_TO_BS_FRAME_MAP" block: "CRAM" width: ${rows}
    values: [$(awk -v n="$rows" -v e="$SPARE_EVERY" 'BEGIN {
        for (r = 0; r < n; ++r) print (r % e == e - 1 ? "0xFFFFFFFF" : f++) }' | number_list)]
  }
  argument {
    type: "CRAM_BS_FRAME_TO_SOF_FRAME_MAP" block: "CRAM" width: ${frames}
    values: [$(awk -v n="$rows" -v e="$SPARE_EVERY" 'BEGIN {
        for (r = 0; r < n; ++r) if (r % e != e - 1) print r }' | number_list)]
  }

  argument {
    type: "SOF_TO_RBF_MAP" block: "CRAM" width: ${COLS}
$(dr0_run "$direction")
    run { start: ${DR0} count: $((data_bits - DR0)) }
    run { start: 0xFFFFFFFD step: 0 count: ${PHANTOM} }
  }
  argument {
    type: "RBF_TO_SOF_MAP" block: "CRAM" width: ${COLS}
$(dr0_run "$direction")
    run { start: ${DR0} count: $((data_bits - DR0)) }
    run { start: 0xFFFFFFFF step: 0 count: ${PHANTOM} }
  }

  argument { type: "BROW_FRAME_SIZE" block: "CRAM" width: 1 values: [5] }

  parameter {
    type: "LSM_DELAY_WRITE"
    block: "CRAM"
    element { value: 30 offset: 0 name: "CRAM_INTER_FRAME_DELAY_CONFIG_tk" }
    element { value: 40 offset: 1 name: "CRAM_INTER_ROW_DELAY_CONFIG_tk" }
    element { value: 50 offset: 2 name: "CRAM_INTER_FRAME_DELAY_PR_tk" }
    element { value: 60 offset: 3 name: "CRAM_INTER_FRAME_DELAY_SINGLE_tk" }
    element { value: 70 offset: 4 name: "CRAM_INTER_ROW_DELAY_SINGLE_tk" }
    element { value: 80 offset: 5 name: "CRAM_INTER_FRAME_DELAY_PR_SINGLE_tk" }
  }

  # The sample's five expected-data swaps in every 192-bit slice of the row.
  argument {
    type: "CRAM_BIT_SWAP_IDX" block: "CRAM" width: 2
    values: [$(awk -v slices="$SLICES" 'BEGIN {
        for (k = 0; k < slices; ++k) {
            a = 192 * k
            print a; print 0; print a + 40; print 1; print a + 8; print 2; print a + 100; print 4; print a + 64; print 5
        } }' | number_list)]
  }
}
EOF
}

for s in "${scales[@]}"; do
    [[ "$s" =~ ^[1-9][0-9]*$ ]] || { echo "$0: S must be a positive whole number, not $s" >&2; exit 2; }
    rows=$((192 * s))
    for direction in down up; do
        dir="$out/s$s-$direction"
        mkdir -p "$dir"
        cp "$samples/talvik_family_devdb.ddb" "$samples/talvik_sector_family_devdb.ddb" "$dir/"
        grid_device "$rows" > "$dir/tk_grid.ddb"
        sector_device "$rows" "$direction" > "$dir/tk_sector_f1.ddb"
    done
done
