// A library folder of the test's own, stand-in libraries in it, and a record of what they and the log are told.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "builtin/allocation_ban.h"
#include "libraries/stand_in.h"
#include "platform/module_directory.h"
#include "runtime/logged_lines.h"

namespace qel::test {

using settings = std::vector<std::pair<std::string, double>>;

inline Json::Value json(const std::string& text) {
    Json::Value tree;
    std::istringstream(text) >> tree;
    return tree;
}

class host_fixture : public testing::Test {
protected:
    host_fixture() { module_directory = folder.path(); }

    library_control& install(const wchar_t* source, const wchar_t* name = L"lib.dll") {
        return *stand_ins.emplace_back(source, folder / name);
    }

    void record_settings(library_control& library) {
        library.context = &received;
        library.on_set = [](void* context, const char* name, double value) {
            static_cast<settings*>(context)->emplace_back(name, value);
        };
    }

    scratch_folder folder;
    std::list<stand_in> stand_ins;
    logged_lines log;
    settings received;
};

}  // namespace qel::test
