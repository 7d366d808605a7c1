// Set-up of the YW-flow CRAM manager: the geometry it requires, the DRA words, the
// timing values it reports, and the whole-block build over the generator's range.
#include "orbex/frame_mgr/orbex_cram_frame_mgr.h"

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/frame_mgr/orbex_cram_flow_fields.h"
#include "orbex/frame_mgr/orbex_frame_range.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_info.h"
#include "platform/devdb/devdb_manager.h"

ORBEX_CRAM_FRAME_MGR::ORBEX_CRAM_FRAME_MGR() = default;

ORBEX_CRAM_FRAME_MGR::~ORBEX_CRAM_FRAME_MGR() {
    // m_member's tables are handed to release_frame_tables on destruction, whether or not init
    // ran.
    release_frame_tables(m_member);
}

bool ORBEX_CRAM_FRAME_MGR::init_frame_mgr() {
    ORBEX_INIT_CONFIG(ORBEX_INIT_TEXTS_NULL);
    init_yw_flow();
    return true;
}

ORBEX_GEN& ORBEX_CRAM_FRAME_MGR::generator() const {
    // Both links are checked on each call, so generator never returns a reference through a null
    // pointer.
    ORBEX_REQUIRE(m_parent != nullptr, "m_parent != NULL");
    ORBEX_GEN* gen = m_parent->get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    return *gen;
}

void ORBEX_CRAM_FRAME_MGR::init_yw_flow() {
    const DEVDB_INFO* device_pcf = generator().get_device_pcf_info();
    const DEVDB_DEVICE_INFO* device = device_pcf != nullptr ? device_pcf->get_device_info() : nullptr;
    ORBEX_REQUIRE(device != nullptr, "device_pcf != NULL");
    // m_parent is used here without its own check because generator() above has already required
    // it to be non-null.
    init_cram_member(m_member, device, m_parent->block_config());
    m_device_header = {device->get_family_type(), device->get_device_type()};

    // The geometry is checked before the DRA words are built, so when dras[0] and dras[dras_count
    // - 1] are read, dras is non-empty and dras_count lies between 1 and 8.
    check_yw_geometry();

    const uint32_t first_dra = m_member.dras[0];
    const uint32_t last_dra = m_member.dras[m_member.dras_count - 1];
    // Each word is ((a << 14) | b) << 4, with the first DRA as a and the last DRA, or the first
    // again, as b. With dras {3, 5}, the S4 word is ((3 << 14) | 5) << 4 = 786512 and the plain
    // word is ((3 << 14) | 3) << 4 = 786480.
    m_s4_dra_word = ((first_dra << 14) | last_dra) << 4;
    m_plain_dra_word = ((first_dra << 14) | first_dra) << 4;
    read_frame_instructions(m_member, *m_parent);

    // Timing is reported last because it reads bs_frame_bits from the member filled above.
    report_timing_values();
}

// The YW flow wants every DRA, LUTRAM data-line and EDCRC map table. It wants none of the S4 maps,
// the phantomless map, the SOF fill flags or the legacy EDCRC fields.
void ORBEX_CRAM_FRAME_MGR::check_yw_geometry() const {
    const ORBEX_CRAM_MEMBER& m = m_member;
    ORBEX_REQUIRE(m.algo == ORBEX_CRAM_YW_FLOW, "m_member.algo == ORBEX_CRAM_YW_FLOW");
    require_cram_table(m.sof_to_rbf_map, true, "sof_to_rbf_map");
    require_s4_maps(m, false);
    ORBEX_REQUIRE(m.dras_count > 0 && m.dras_count <= 8, "m_member.dras_count > 0 && m_member.dras_count <= 8");
    ORBEX_REQUIRE(!m.dras.empty(), "m_member.dras != NULL");
    ORBEX_REQUIRE(!m.dras_order.empty(), "m_member.dras_order != NULL");
    require_cram_value(m.dra_bits, true, "dra_bits");
    require_cram_table(m.dra_bit_info, true, "dra_bit_info");
    require_cram_table(m.dra_s4_info, true, "dra_s4_info");
    ORBEX_REQUIRE(m.lutram_datalines_count != 0, "m_member.lutram_datalines_count > 0");
    require_cram_table(m.lutram_datalines, true, "lutram_datalines");
    ORBEX_REQUIRE(m.addrlines_per_row != 0, "m_member.addrlines_per_row > 0");
    require_cram_table(m.lutram_remap_addrlines, true, "lutram_remap_addrlines");
    require_cram_table(m.sof_to_edcrc_map, true, "sof_to_edcrc_map");
    require_cram_table(m.edcrc_to_sof_map, true, "edcrc_to_sof_map");
    ORBEX_REQUIRE(m.phantomless_map.empty(), "m_member.phantomless_map.size() == 0");
    ORBEX_REQUIRE(!m.sof_in_frame_seq, "m_member.sof_in_frame_seq == false");
    ORBEX_REQUIRE(!m.sof_filled_with_lowest_frame, "m_member.sof_filled_with_lowest_frame == false");
    ORBEX_REQUIRE(!m.sof_filled_with_lowest_bit, "m_member.sof_filled_with_lowest_bit == false");
    require_lutram_edcrc_fields(m, false);
}

const std::vector<DEVDB_OB_DATA*>& ORBEX_CRAM_FRAME_MGR::option_bits() const {
    // dynamic_cast yields null both for a missing block and for a block that is not an
    // ORBEX_SBLOCK, and either case fails the requirement.
    auto* ob_block = dynamic_cast<ORBEX_SBLOCK*>(generator().get_block("OPTION_BITS", false));
    ORBEX_REQUIRE(ob_block != nullptr, "ob_block != NULL");
    std::string ob_name;
    // The device database supplies the name under which the option-bit data is stored; an
    // unsupported type fails here.
    const bool named =
        DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_DYN_DATA, DEVDB_DYN_DATA_OPTION_BITS, &ob_name);
    ORBEX_REQUIRE(named,
                  "DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_DYN_DATA, DEVDB_DYN_DATA_OPTION_BITS, "
                  "&ob_name)");
    const DEVDB_DYN_DATA* dyn_data = ob_block->get_dyn_data_by_name(ob_name);
    ORBEX_REQUIRE(dyn_data != nullptr, "dyn_data != NULL");
    return dyn_data->get_ob_list();
}

void ORBEX_CRAM_FRAME_MGR::report_timing_values() {
    const std::vector<DEVDB_OB_DATA*>& options = option_bits();
    // The four access times of a user cycle; a device without one of them spends none.
    auto optional_value = [&](uint32_t type) -> uint64_t {
        bool found = false;
        return get_ob_list_value(&options, type, &found);
    };
    // access adds the read, read-to-write and write-to-read times, the write time twice, and 12.
    // With read 5, r2w 2, w2r 3 and write 4, access is 5 + 2 + 3 + 8 + 12 = 30.
    const uint64_t access = optional_value(DEVDB_OB_USR_READ_13) + optional_value(DEVDB_OB_USR_R2W_10) +
                            optional_value(DEVDB_OB_USR_W2R_9) + 2 * optional_value(DEVDB_OB_USR_WRITE_16) + 12;
    const uint64_t columns = get_ob_list_value(&options, DEVDB_OB_N_EDCRC_COLUMNS, nullptr);
    const uint64_t read_7 = get_ob_list_value(&options, DEVDB_OB_USR_READ_7, nullptr);

    // Each EDCRC column costs four cycles: with 6 columns and access 30, cycle_total is 54.
    const uint64_t cycle_total = 4 * columns + access;
    const uint64_t read_total = read_7 + 3;
    // The talkback carries 32-bit values: a total past them would be reported wrapped.
    ORBEX_REQUIRE(cycle_total <= UINT32_MAX, "usr_cycle_total <= 0xFFFFFFFF");
    ORBEX_REQUIRE(read_total <= UINT32_MAX, "usr_read_total <= 0xFFFFFFFF");
    // words_per_frame below divides by 32, so the frame length must be a whole number of 32-bit
    // words.
    ORBEX_CHECK((m_member.bs_frame_bits % 32) == 0);

    ORBEX_MGR_TALKBACK& talkback = *generator().get_mgr_talkback();
    talkback.usr_cycle_total = static_cast<uint32_t>(cycle_total);
    talkback.usr_read_total = static_cast<uint32_t>(read_total);
    talkback.words_per_frame = m_member.bs_frame_bits / 32;
    // The columns fit when access less 6 covers four cycles per column. Access 30 leaves 24, which
    // is enough for 6 columns but not for 7.
    talkback.edcrc_columns_fit = access - 6 >= 4 * columns ? 1 : 0;
}

bool ORBEX_CRAM_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    // Frames from an earlier run are dropped and the image is prepared before the range is built,
    // so partial_process finds this block's data.
    block->clear_frames();
    prepare_user_data(*block);
    const ORBEX_MGR_PARAM& param = *generator().get_mgr_param();
    // The range comes from the bitstream frame count, m_overwrite_count and the generator's first
    // and last CRAM frame; an empty result fails below.
    const auto range = orbex_frame_range(m_member.bs_frame_count, m_overwrite_count,
                                         param.first_frame[DEVDB_BLOCK_CRAM], param.last_frame[DEVDB_BLOCK_CRAM]);
    // A bitstream without frames has no range to build.
    ORBEX_REQUIRE(range, "start_frame <= end_frame && end_frame < m_member.bs_frame_count");
    return partial_process(block, config, range->first, range->last);
}

uint32_t ORBEX_CRAM_FRAME_MGR::get_number_of_potential_frames() {
    // The count is that of the bitstream frames read from the geometry.
    return m_member.bs_frame_count;
}
