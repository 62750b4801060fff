# The kinds of target that the folders declare.

# qel_library(<name> SOURCES ... [LIBRARIES ...]): one folder of src/.
function(qel_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC qel_options ${ARG_LIBRARIES})
endfunction()

# qel_dll(<name> [SHIPPED] SOURCES ... [LIBRARIES ...]): <name>.dll, which exports what a .def file among its
# sources lists or what its code marks. A shipped one is installed into the distribution folder.
function(qel_dll name)
    cmake_parse_arguments(ARG "SHIPPED" "" "SOURCES;LIBRARIES" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE qel_options ${ARG_LIBRARIES})
    set_target_properties(${name} PROPERTIES PREFIX "")
    if(ARG_SHIPPED)
        target_link_libraries(${name} PRIVATE qel_compiler_runtime)
        install(TARGETS ${name} RUNTIME DESTINATION .)
    endif()
endfunction()

# qel_test(<name> SOURCES ... [LIBRARIES ...]): a GoogleTest program, each test of which CTest runs in its own process.
function(qel_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE qel_options $<IF:$<PLATFORM_ID:Windows>,qel_test_main,gtest_main> ${ARG_LIBRARIES})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
endfunction()
