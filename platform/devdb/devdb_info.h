// A loaded description: `DEVDB_INFO` with its family section (block records) and its
// device section (parameters, arguments, option bits, S4 lists, simplified LUTRAM).
//
// Contract the library relies on:
// - `DEVDB_INFO` owns every record reachable from it; they live until it is deleted.
//   Each load builds fresh records, so two descriptions never share one.
// - A section is null when the file has none.
// - The device section's top-device word is writable (the generator stores the top
//   device type in it).
// - S4: `get_s4_s2_list(DEVDB_S4_OWN)` (1) is the list the device's own file carries;
//   it is null when the file has none and for a section loaded with the fake-S4 flag.
//   `get_s4_s2_list(DEVDB_S4_ANY)` (0) is the first list present: the own list, else
//   the list borrowed through `set_fake_s4`, else null. A borrowed list stays the
//   lender's; the borrower must not outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/devdb/devdb_block_records.h"
#include "platform/devdb/devdb_device_records.h"
#include "platform/devdb/devdb_record.h"
#include "platform/devdb/devdb_s4_records.h"

// Which S4 list `get_s4_s2_list` answers with.
enum DEVDB_S4_SOURCE : uint32_t {
    DEVDB_S4_ANY = 0,  // the own list, else the borrowed one
    DEVDB_S4_OWN = 1,  // only the list the device's own file carries
};

class DEVDB_FAMILY_INFO {
public:
    DEVDB_FAMILY_INFO(uint32_t family_type, uint32_t config_data_width);
    DEVDB_FAMILY_INFO(const DEVDB_FAMILY_INFO&) = delete;
    DEVDB_FAMILY_INFO& operator=(const DEVDB_FAMILY_INFO&) = delete;
    ~DEVDB_FAMILY_INFO();

    uint32_t get_family_type() const { return m_family_type; }
    uint32_t get_config_data_width() const { return m_config_data_width; }  // bits: 8 or 32
    // The block records in file order.
    const std::vector<DEVDB_BLOCK_INFO*>& get_block_list() const { return m_blocks.view(); }

    DEVDB_BLOCK_INFO* add_block(std::unique_ptr<DEVDB_BLOCK_INFO> block);

private:
    uint32_t m_family_type;
    uint32_t m_config_data_width;
    DEVDB_OWNED_LIST<DEVDB_BLOCK_INFO> m_blocks;
};

class DEVDB_DEVICE_INFO {
public:
    DEVDB_DEVICE_INFO(uint32_t family_type, uint32_t device_type, uint32_t top_device_type);
    DEVDB_DEVICE_INFO(const DEVDB_DEVICE_INFO&) = delete;
    DEVDB_DEVICE_INFO& operator=(const DEVDB_DEVICE_INFO&) = delete;
    ~DEVDB_DEVICE_INFO();

    uint32_t get_family_type() const { return m_family_type; }
    uint32_t get_device_type() const { return m_device_type; }
    uint32_t get_top_device_type() const { return m_top_device_type; }
    void set_top_device_type(uint32_t device_type) { m_top_device_type = device_type; }

    // Lists in file order; never null, possibly empty.
    const std::vector<DEVDB_PARAMETER*>& get_parameter_list() const { return m_parameters.view(); }
    const std::vector<DEVDB_ARG*>& get_arg_list() const { return m_args.view(); }
    const std::vector<DEVDB_OB_DATA*>& get_ob_list() const { return m_options.view(); }

    DEVDB_PARAMETER* add_parameter(std::unique_ptr<DEVDB_PARAMETER> parameter);
    DEVDB_ARG* add_arg(std::unique_ptr<DEVDB_ARG> arg);
    DEVDB_OB_DATA* add_option(std::unique_ptr<DEVDB_OB_DATA> option);

    // The S4 list of `source` (see above) and its entry count (0 without a list). An
    // unknown source is an internal error.
    const S4_SII_LIST* get_s4_s2_list(uint32_t source) const;
    uint32_t get_s4_s2_count(uint32_t source) const;
    // Installs a borrowed S4 list and its entry count (null and 0 remove it); a count
    // other than the list's size is an internal error.
    void set_fake_s4(const S4_SII_LIST* list, uint32_t count);

    // Gives the device its own S4 list of `frame_count` entries, none with S4 data yet;
    // a second call is an internal error.
    void init_s4(uint32_t frame_count);
    // Adopts the S4 entry of SOF frame `frame`. A frame past the own list (or a device
    // without one), a frame that already has an entry, or a null entry is an internal
    // error.
    S4_SII* set_s4_frame(uint32_t frame, std::unique_ptr<S4_SII> entry);

    // Per LUTRAM column its base SOF frame, per LUTRAM row its first SOF bit; both
    // empty when the device has no simplified LUTRAM description. The outputs are
    // replaced, not appended to.
    void get_simplified_lutram(std::vector<uint32_t>& columns, std::vector<uint32_t>& rows) const;
    void set_simplified_lutram(std::vector<uint32_t> columns, std::vector<uint32_t> rows);

private:
    uint32_t m_family_type;
    uint32_t m_device_type;
    uint32_t m_top_device_type;
    DEVDB_OWNED_LIST<DEVDB_PARAMETER> m_parameters;
    DEVDB_OWNED_LIST<DEVDB_ARG> m_args;
    DEVDB_OWNED_LIST<DEVDB_OB_DATA> m_options;
    bool m_has_own_s4 = false;
    S4_SII_LIST m_own_s4;
    DEVDB_OWNED_LIST<S4_SII> m_own_s4_storage;
    const S4_SII_LIST* m_borrowed_s4 = nullptr;
    std::vector<uint32_t> m_lutram_columns;
    std::vector<uint32_t> m_lutram_rows;
};

class DEVDB_INFO {
public:
    explicit DEVDB_INFO(std::string source = {});
    DEVDB_INFO(const DEVDB_INFO&) = delete;
    DEVDB_INFO& operator=(const DEVDB_INFO&) = delete;
    ~DEVDB_INFO();

    // The family (info) section and the device section; null when absent.
    DEVDB_FAMILY_INFO* get_family_info() const { return m_family.get(); }
    DEVDB_DEVICE_INFO* get_device_info() const { return m_device.get(); }
    // The file (or registered name) the description was loaded from; empty when built.
    const std::string& get_source() const { return m_source; }

    DEVDB_FAMILY_INFO* set_family_info(std::unique_ptr<DEVDB_FAMILY_INFO> family);
    DEVDB_DEVICE_INFO* set_device_info(std::unique_ptr<DEVDB_DEVICE_INFO> device);

private:
    std::string m_source;
    std::unique_ptr<DEVDB_FAMILY_INFO> m_family;
    std::unique_ptr<DEVDB_DEVICE_INFO> m_device;
};
