# The libraries that are built from source, because Debian has no Windows builds of them.
include(FetchContent)

set(QEL_SOURCE_ARCHIVES "${PROJECT_SOURCE_DIR}/build/sources" CACHE PATH
    "Folder that holds the upstream archives of JsonCpp 1.9.5 and SpeexDSP 1.2.1, under Debian's file names")
set(QEL_GOOGLETEST_SOURCES "/usr/src/googletest" CACHE PATH "Source tree of GoogleTest")

# SOURCE_SUBDIR names no folder, so that the archives are unpacked and their own build files left alone.
FetchContent_Declare(jsoncpp SOURCE_SUBDIR none
    URL "${QEL_SOURCE_ARCHIVES}/libjsoncpp_1.9.5.orig.tar.gz"
    URL_HASH SHA256=f409856e5920c18d0c2fb85276e24ee607d2a09b5e7d5f0a371368903c275da2)
FetchContent_Declare(speexdsp SOURCE_SUBDIR none
    URL "${QEL_SOURCE_ARCHIVES}/speexdsp_1.2.1.orig.tar.gz"
    URL_HASH SHA256=8c777343e4a6399569c72abc38a95b24db56882c83dbdb6c6424a5f4aeb54d3d)
FetchContent_MakeAvailable(jsoncpp speexdsp)

add_library(jsoncpp STATIC EXCLUDE_FROM_ALL
    ${jsoncpp_SOURCE_DIR}/src/lib_json/json_reader.cpp
    ${jsoncpp_SOURCE_DIR}/src/lib_json/json_value.cpp
    ${jsoncpp_SOURCE_DIR}/src/lib_json/json_writer.cpp)
target_include_directories(jsoncpp SYSTEM PUBLIC ${jsoncpp_SOURCE_DIR}/include)

if(QEL_BUILD_TESTS)
    set(BUILD_GMOCK OFF)
    set(INSTALL_GTEST OFF)
    add_subdirectory(${QEL_GOOGLETEST_SOURCES} googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
