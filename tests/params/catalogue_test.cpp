#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "params/eq_param_ids.h"
#include "params/param_ids.h"
#include "params/param_types.h"

namespace qel {
namespace {

TEST(catalogue, finds_a_name_only_under_the_exact_text_of_its_identifier) {
    EXPECT_STREQ(param_id_names.find("122"), "gc_digital_gain_dB");
    EXPECT_STREQ(param_id_names.find("600"), "dnse_gain");
    EXPECT_STREQ(param_id_names.find("2342"), "mic12_dist_cm  ");
    EXPECT_STREQ(eq_param_id_names.find("1000"), "filter1_type");
    EXPECT_STREQ(eq_param_id_names.find("1033"), "dbGain1");
    EXPECT_STREQ(eq_param_id_names.find("1102"), "center_freq2");
    EXPECT_STREQ(eq_param_id_names.find("1127"), "Q8");
    for (const char* text : {"", "0", "01001", " 1001", "1001 ", "+1001", "1001.0", "4294968297", "999", "2600"}) {
        EXPECT_FALSE(param_id_names.find(text) || eq_param_id_names.find(text)) << text;
    }
    EXPECT_FALSE(eq_param_id_names.find("1128"));
}

TEST(catalogue, has_each_identifier_once) {
    std::set<uint32_t> ids;
    std::set<std::string> names;
    for (const id_name& row : param_id_names.rows) {
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        names.insert(row.name);
    }
    EXPECT_EQ(ids.size(), 319u);
    EXPECT_EQ(names.size(), 76u);
}

bool has_identifier(uint32_t mode, uint32_t scenario, std::string_view name) {
    return std::ranges::any_of(param_id_names.rows, [&](const id_name& row) {
        return row.id / 100 == 10 * mode + scenario && row.name == name;
    });
}

using type_table = std::vector<std::pair<std::string_view, qel_param_type>>;

// One mode and scenario's table, in the order in which the parameter dump reads it.
type_table table_of(uint32_t mode, uint32_t scenario) {
    type_table table;
    for (const param_type_row& row : param_type_tables) {
        if (const auto type = row.type_in(processing_mode{mode}, processing_scenario{scenario})) {
            table.emplace_back(row.name, *type);
        }
    }
    return table;
}

TEST(catalogue, lists_types_only_for_parameters_that_have_an_identifier_in_the_same_mode_and_scenario) {
    constexpr size_t sizes[4][7]{{13, 22, 27, 27, 22, 5}, {9, 31, 19, 16}, {13, 22, 27, 27, 22, 5}, {}};
    for (uint32_t mode = 0; mode < 4; ++mode) {
        for (uint32_t scenario = 0; scenario < 7; ++scenario) {
            const type_table table = table_of(mode, scenario);
            for (const auto& [name, type] : table) EXPECT_TRUE(has_identifier(mode, scenario, name)) << name;
            EXPECT_EQ(table.size(), sizes[mode][scenario]) << mode << ", " << scenario;
        }
    }
}

std::optional<qel_param_type> type_of(std::string_view name, uint32_t mode, uint32_t scenario) {
    const type_table table = table_of(mode, scenario);
    EXPECT_LE(std::ranges::count(table, name, &type_table::value_type::first), 1) << name;
    const auto row = std::ranges::find(table, name, &type_table::value_type::first);
    return row == table.end() ? std::nullopt : std::optional(row->second);
}

constexpr auto integer = qel_param_type::int32, real = qel_param_type::float32;

// The same name is a float in one table and an integer in others.
TEST(catalogue, gives_the_bulk_delay_calibration_switch_the_type_of_each_table) {
    constexpr std::optional<qel_param_type> none;
    const struct {
        uint32_t mode, scenario;
        std::optional<qel_param_type> type;
    } tables[] = {{0, 0, none},    {0, 1, real},    {0, 2, integer}, {0, 3, integer}, {0, 4, integer}, {0, 5, none},
                  {1, 0, none},    {1, 1, integer}, {1, 2, none},    {1, 3, none},    {2, 0, none},    {2, 1, real},
                  {2, 2, integer}, {2, 3, integer}, {2, 4, integer}, {2, 5, none}};
    for (const auto& table : tables) {
        EXPECT_EQ(type_of("bulk_delay_calibration_enable", table.mode, table.scenario), table.type)
            << table.mode << ", " << table.scenario;
    }
}

TEST(catalogue, dumps_the_voice_processing_table_in_the_order_of_its_names) {
    const type_table expected{{"aec_enable", integer},
                              {"aes_enable", integer},
                              {"ai_device", integer},
                              {"gc_digital_gain_dB", real},
                              {"hpf_band", integer}};
    EXPECT_EQ(table_of(0, 5), expected);
    EXPECT_EQ(table_of(2, 5), expected);
}

// Two identifiers of one block name the compressor threshold; the table lists it once, as a float.
TEST(catalogue, has_one_float_compressor_threshold_under_its_two_identifiers) {
    for (const char* id : {"235", "256", "1235", "2235", "2256"}) EXPECT_STREQ(param_id_names.find(id), "drc_thd_db");
    for (const uint32_t mode : {0, 1, 2}) EXPECT_EQ(type_of("drc_thd_db", mode, 2), real) << mode;
}

}  // namespace
}  // namespace qel
