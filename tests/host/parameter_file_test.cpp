/*
 * Checks how the built-in and the custom parameter file become one tree, and how sections, the
 * default volume and the custom folder are found. The fixture's module folder holds the built-in
 * copy and a second scratch folder the custom one. Most tests write both, load the merged tree and
 * compare it and the logged warnings with what is expected.
 */
#include "host/parameter_file.h"

#include "host/host_fixture.h"
#include "host/parameter_section.h"
#include "host/property_sets.h"
#include "params/eq_param_ids.h"

namespace qel::test {
namespace {

class parameter_file : public host_fixture {
protected:
    Json::Value load(const wchar_t* name = main_parameter_file) {
        // The effect's own wording for a missing or bad built-in copy and a missing or bad custom
        // one, in that order. Where there is a %ls, the file name is put in.
        return load_parameter_file(custom.path(), name, {"no own", L"bad own %ls", L"no custom %ls", "bad custom"});
    }

    Json::Value load_copies(const std::string& built_in_text, const std::string& custom_text) {
        write_file(folder / "qelparam.json", built_in_text);
        write_file(custom / "qelparam.json", custom_text);
        return load();
    }

    static float volume(const std::string& section, float gain_db) {
        return default_volume_gain_db(json(R"({"default": {"ul_aec_nr": )" + section + "}}"), gain_db, "MFX");
    }

    scratch_folder custom;
};

TEST_F(parameter_file, lays_the_custom_copy_over_the_built_in_one_member_by_member) {
    // Objects are merged at every depth, so "type" and "kept" survive. Arrays and plain values are
    // replaced whole: [3] takes the place of [1, 2], and 4 that of the object "c". A null does not
    // displace the 5 of "e", but it is kept for "f", which the built-in copy lacks.
    EXPECT_EQ(
        load_copies(R"({"a": {"122": {"def": -3, "type": "FLOAT"}, "kept": 1}, "b": [1, 2], "c": {"d": 1}, "e": 5})",
                    R"({"a": {"122": {"def": 2}}, "b": [3], "c": 4, "e": null, "f": null, "g": {"h": 6}})"),
        json(R"({"a": {"122": {"def": 2, "type": "FLOAT"}, "kept": 1}, "b": [3], "c": 4, "e": 5, "f": null,
                       "g": {"h": 6}})"));
    EXPECT_EQ(log.take(), lines{});
}

TEST_F(parameter_file, warns_of_a_missing_copy_in_the_effects_words_and_takes_the_other) {
    EXPECT_TRUE(load().isNull());
    EXPECT_EQ(log.take(), (lines{"[qel][warn] no own", "[qel][warn] no custom \\qelparam.json"}));
    // Now just the custom copy exists, and it is the whole result.
    write_file(custom / "qelparam.json", R"({"a": 1})");
    EXPECT_EQ(load(), json(R"({"a": 1})"));
}

TEST_F(parameter_file, keeps_what_came_before_a_syntax_error) {
    // The built-in text yields a = 1 and b = 2 before its error, and the custom text b = 3 before
    // its own. The "c" after the error is lost.
    EXPECT_EQ(load_copies(R"({"a": 1, "b": 2 !)", R"({"b": 3, "a": ?, "c": 4})"), json(R"({"a": 1, "b": 3})"));
    EXPECT_EQ(log.take(), (lines{"[qel][warn] bad own \\qelparam.json", "[qel][warn] bad custom"}));
}

TEST_F(parameter_file, leaves_out_a_copy_that_is_no_object_or_is_nested_too_deeply) {
    const std::string good = R"({"a": 1})";
    // The last text has an object at its root, unlike the others, and is ruled out by its 100,000
    // nested arrays.
    for (const std::string& bad : lines{"[1]", "7", "", R"({"a": )" + std::string(100'000, '[')}) {
        EXPECT_EQ(load_copies(good, bad), json(good));
        EXPECT_EQ(load_copies(bad, good), json(good));
        // The first line comes from the load with the bad custom copy, the second from the load
        // with the copies exchanged.
        EXPECT_EQ(log.take(), (lines{"[qel][warn] bad custom", "[qel][warn] bad own \\qelparam.json"}));
    }
}

TEST_F(parameter_file, finds_sections_in_a_tree_of_any_shape) {
    const Json::Value tree = json(R"({"speech": {"ul_aec_nr": {"1": 2}}, "raw": [3], "mic 2": {"4": 5}})");
    EXPECT_EQ(parameter_section(tree, processing_mode::speech, processing_scenario::ul_aec_nr)["1"], 2);
    // The index counts from zero and the name from one, so index 1 finds "mic 2".
    EXPECT_EQ(mic_section(tree, 1)["4"], 5);
    // A mode that is absent is normal and gives null without a log line. Below, "raw" is present
    // but holds an array, which gives null and one line.
    EXPECT_TRUE(parameter_section(tree, processing_mode::media, processing_scenario::ul_aec_nr).isNull());
    EXPECT_EQ(log.take(), lines{});
    EXPECT_TRUE(parameter_section(tree, processing_mode::raw, processing_scenario::ul_aec_nr).isNull());
    EXPECT_EQ(log.take().size(), 1u);
}

TEST_F(parameter_file, supplies_the_volume_only_when_nothing_has_set_it) {
    // The 6.5 of "11" wins although "122" is written first, and its type counts in lower case too.
    const std::string two_gains = R"({"122": {"def": 1, "type": "FLOAT"}, "11": {"def": 6.5, "type": "float"}})";
    // Negative zero equals zero, so it also passes for a volume that nothing has set.
    EXPECT_EQ(volume(two_gains, -0.0f), 6.5f);
    EXPECT_EQ(log.take(), (lines{"[qel][info] [MFX] use volume from param file, 6.500000\n",
                                 "[qel][info] [MFX] use volume from registry, 6.500000\n"}));
    EXPECT_EQ(volume(two_gains, -2.0f), -2.0f);
    // Wrong in turn are the type, the id, a gain given as text, an entry that is no object and a
    // section that is no object. Each leaves the gain at zero.
    for (const char* section : {R"({"122": {"def": 1, "type": "INT"}})", R"({"126": {"def": 1, "type": "FLOAT"}})",
                                R"({"122": {"def": "1", "type": "FLOAT"}})", R"({"122": 1})", "1"}) {
        EXPECT_EQ(volume(section, 0.0f), 0.0f) << section;
    }
}

TEST_F(parameter_file, ships_copies_that_parse_and_change_nothing) {
    // Points the loader at the shipped files instead of the fixture's empty folder.
    module_directory = program_folder();
    for (const wchar_t* name : {eq_parameter_file, eq_s_parameter_file, eq_ns_parameter_file}) {
        const Json::Value tree = load(name);
        EXPECT_EQ(log.take(), lines{"[qel][warn] no custom " + wstring_to_utf8(name)});
        for (const Json::Value& section : tree) {
            for (const file_parameter& parameter : parameters_of(section, eq_param_id_names)) {
                // Other parameters may hold any number; just those whose names end in "_type" must
                // be zero.
                if (std::string_view(parameter.name()).ends_with("_type")) {
                    EXPECT_EQ(parameter.as_float(), 0.0f);
                }
            }
        }
    }
    EXPECT_EQ(default_volume_gain_db(load(), 0.0f, "EFX"), 0.0f);
    // The file does supply a gain, but it is zero, so the registry line that follows a gain of 6.5
    // above is missing here.
    EXPECT_EQ(log.take(), (lines{"[qel][warn] no custom \\qelparam.json",
                                 "[qel][info] [EFX] use volume from param file, 0.000000\n"}));
}

// Answers for the custom folder's property only.
struct folder_store final : IPropertyStore {
    HRESULT WINAPI GetValue(REFPROPERTYKEY key, PROPVARIANT* result) override {
        // PropVariantCopy duplicates a text, so the receiver can clear its copy without freeing
        // the test's array.
        return key.fmtid == property_set_b && key.pid == 6 && readable ? PropVariantCopy(result, &value) : E_FAIL;
    }
    HRESULT WINAPI QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The counts are constant because the store lives on the stack and must not be deleted by a
    // Release.
    ULONG WINAPI AddRef() override { return 1; }
    ULONG WINAPI Release() override { return 1; }
    HRESULT WINAPI GetCount(DWORD*) override { return E_NOTIMPL; }
    HRESULT WINAPI GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
    HRESULT WINAPI SetValue(REFPROPERTYKEY, REFPROPVARIANT) override { return E_NOTIMPL; }
    HRESULT WINAPI Commit() override { return E_NOTIMPL; }

    PROPVARIANT value{};
    bool readable = true;
};

TEST_F(parameter_file, takes_the_custom_folder_from_the_endpoint_only_when_that_gives_a_text) {
    const std::wstring fallback = L"C:\\ProgramData\\Quelvara";
    wchar_t text[] = L"D:\\tuning\\";
    folder_store store;
    store.value.pwszVal = text;
    // The pointer is set but the type says number, so the text must not be used.
    store.value.vt = VT_UI4;
    EXPECT_EQ(custom_parameter_folder(&store), fallback);
    store.value.vt = VT_LPWSTR;
    EXPECT_EQ(custom_parameter_folder(&store), text);
    // From here GetValue itself fails, although the stored value is still a text.
    store.readable = false;
    EXPECT_EQ(custom_parameter_folder(&store), fallback);
    EXPECT_EQ(custom_parameter_folder(nullptr), fallback);
}

}  // namespace
}  // namespace qel::test
