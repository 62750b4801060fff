// Puts a stand-in library in place under a name of the test's choosing, and keeps it loaded, so that the host finds
// the same module and with it the same control record. The test's own thread makes and uses it.
#pragma once

#include <filesystem>
#include <stdexcept>

#include "libraries/library_control.h"
#include "platform/handles.h"
#include "platform/scratch_folder.h"

namespace qel::test {

template <class Control>
class basic_stand_in {
public:
    // The source is "media_library.dll", "comp_library.dll", "eq_library.dll", the "_incomplete" form of one of these,
    // or "gna_library.dll".
    basic_stand_in(const wchar_t* source, const std::filesystem::path& path) {
        std::filesystem::copy_file(program_folder() / source, path);
        module_.reset(LoadLibraryW(path.c_str()));
        if (!module_ || !find_export(module_.get(), "test_library_control", control_)) {
            throw std::runtime_error("cannot load " + path.string());
        }
    }

    Control* operator->() const { return control_; }
    Control& operator*() const { return *control_; }

private:
    unique_module module_;
    Control* control_ = nullptr;
};

using stand_in = basic_stand_in<library_control>;

}  // namespace qel::test
