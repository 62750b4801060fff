# The key for dump files. Sets dump_key_modulus to the bytes of its modulus, as a C list, and QEL_DUMP_PRIVATE_KEY to
# the private half when the build made the pair itself.
set(QEL_DUMP_PUBLIC_KEY "" CACHE FILEPATH
    "PEM file of the RSA public key (512 bits, exponent 65537) for dump files; empty makes a pair in build/dump_key")
find_program(QEL_OPENSSL openssl REQUIRED)

if(QEL_DUMP_PUBLIC_KEY)
    set(dump_key_source -pubin -in ${QEL_DUMP_PUBLIC_KEY})
else()
    # All presets share one pair, so that one private key reads the dumps of any of them.
    set(QEL_DUMP_PRIVATE_KEY ${PROJECT_SOURCE_DIR}/build/dump_key/private.pem)
    file(LOCK ${PROJECT_SOURCE_DIR}/build/dump_key DIRECTORY GUARD FILE)
    if(NOT EXISTS ${QEL_DUMP_PRIVATE_KEY})
        execute_process(COMMAND ${QEL_OPENSSL} genrsa -out ${QEL_DUMP_PRIVATE_KEY} 512 COMMAND_ERROR_IS_FATAL ANY)
    endif()
    set(dump_key_source -in ${QEL_DUMP_PRIVATE_KEY})
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QEL_DUMP_PUBLIC_KEY} ${QEL_DUMP_PRIVATE_KEY})

execute_process(COMMAND ${QEL_OPENSSL} rsa ${dump_key_source} -noout -text -modulus
    OUTPUT_VARIABLE dump_key_text COMMAND_ERROR_IS_FATAL ANY)
if(NOT dump_key_text MATCHES "\\(512 bit.*Exponent: 65537 .*Modulus=([0-9A-F]+)")
    message(FATAL_ERROR "The dump key must be an RSA key of 512 bits with the exponent 65537")
endif()
string(REGEX REPLACE "(..)" "0x\\1, " dump_key_modulus ${CMAKE_MATCH_1})
