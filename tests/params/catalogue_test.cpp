#include <gtest/gtest.h>

#include <set>
#include <string>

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

TEST(catalogue, lists_types_only_for_parameters_that_have_an_identifier_in_the_same_mode_and_scenario) {
    constexpr size_t sizes[4][7]{{13, 22, 27, 27, 22, 5}, {9, 31, 19, 16}, {13, 22, 27, 27, 22, 5}, {}};
    for (uint32_t mode = 0; mode < 4; ++mode) {
        for (uint32_t scenario = 0; scenario < 7; ++scenario) {
            size_t size = 0;
            for (const param_type_row& row : param_type_tables) {
                if (!row.type_in(processing_mode{mode}, processing_scenario{scenario})) continue;
                EXPECT_TRUE(has_identifier(mode, scenario, row.name)) << row.name;
                ++size;
            }
            EXPECT_EQ(size, sizes[mode][scenario]) << mode << ", " << scenario;
        }
    }
}

}  // namespace
}  // namespace qel
