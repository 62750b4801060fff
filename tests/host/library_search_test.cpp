#include "host/host_fixture.h"
#include "host/lib_factory.h"

namespace qel::test {
namespace {

class library_search : public host_fixture {
protected:
    // Runs before the scratch folders are destroyed, since Windows does not remove a folder that
    // is the current directory.
    ~library_search() override { std::filesystem::current_path(start); }

    static void plant(const std::filesystem::path& path) {
        std::filesystem::copy_file(program_folder() / "media_library.dll", path);
    }

    const std::filesystem::path start = std::filesystem::current_path();
    scratch_folder elsewhere;
};

TEST_F(library_search, looks_for_a_bare_name_only_beside_the_library_and_in_the_system) {
    plant(folder / "beside.dll");
    plant(elsewhere / "planted.dll");
    std::filesystem::current_path(elsewhere.path());
    SetEnvironmentVariableW(L"PATH", elsewhere.path().c_str());

    EXPECT_TRUE(load_library(L"beside.dll"));
    EXPECT_TRUE(load_library(L"version.dll"));
    EXPECT_FALSE(load_library(L"media_library.dll"));  // It lies beside the program.
    EXPECT_FALSE(load_library(L"planted.dll"));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});
    // The same file loads by its full path, so the refusal above was due to the search.
    EXPECT_TRUE(load_library(elsewhere / "planted.dll"));
}

TEST_F(library_search, loads_no_file_for_the_placeholder) {
    plant(folder / "dummy.dll");
    const auto placeholder = create_dummy_signal_processing();
    EXPECT_FALSE(placeholder->loaded());
    EXPECT_FALSE(GetModuleHandleW(L"dummy.dll"));
}

TEST_F(library_search, unloads_a_library_with_its_wrapper) {
    plant(folder / "beside.dll");
    auto wrapper = create_signal_processing({L"beside.dll", 16000, 256});
    EXPECT_TRUE(GetModuleHandleW(L"beside.dll"));
    wrapper.reset();
    // GetModuleHandleW adds no reference, so the checks themselves do not keep the library loaded.
    EXPECT_FALSE(GetModuleHandleW(L"beside.dll"));
}

}  // namespace
}  // namespace qel::test
