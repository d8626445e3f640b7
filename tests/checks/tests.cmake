# What ships, made a second time from the same commit in a folder of its own
# and compared byte for byte with what this build and its cpack made; then
# that folder made again at another version and time, which every artefact
# must say.
function(add_release_tests toolchain)
    set(scratch ${CMAKE_BINARY_DIR}/reproduced)
    add_test(NAME reproducible
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/checks/reproducible.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}
                ${scratch} ${toolchain} ${ARGN})
    add_test(NAME version_in_every_artefact
        COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/checks/version.py ${scratch} ${toolchain}
                4.5.6 1234567890)
    set_tests_properties(reproducible PROPERTIES FIXTURES_SETUP reproduced TIMEOUT 600 LABELS packaging)
    set_tests_properties(version_in_every_artefact PROPERTIES FIXTURES_REQUIRED reproduced TIMEOUT 600
        LABELS packaging)
endfunction()

# Debian's hardening of the shipped binary, in optimised builds.
find_program(HARDENING_CHECK hardening-check)
if(NOT WIN32 AND NOT EMSCRIPTEN AND HARDENING_CHECK AND NOT KVR305_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_test(NAME hardening COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/checks/hardening.sh $<TARGET_FILE:KVR305>)
    set_tests_properties(hardening PROPERTIES LABELS packaging)
endif()

# The time a source archive's build takes, alone and inside another
# repository: native builds of the archive, made once, in the Linux build.
find_program(GIT git)
if(GIT AND NOT WIN32 AND NOT EMSCRIPTEN AND NOT KVR305_SANITIZE)
    add_test(NAME source_archive_time
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/checks/archive_time.sh ${PROJECT_SOURCE_DIR}
                ${CMAKE_CURRENT_BINARY_DIR}/archive-time)
    set_tests_properties(source_archive_time PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 LABELS packaging)
endif()

# The sanitizer build's flags, as its programs get them: each fault ends the
# program with the sanitizer's report, which a test that meets it then shows.
if(KVR305_SANITIZE)
    add_executable(sanitizer_float checks/sanitizer_float.cpp)
    target_link_libraries(sanitizer_float PRIVATE project_defaults)
    foreach(fault IN ITEMS divide convert)
        add_test(NAME sanitizer_float_${fault} COMMAND sanitizer_float ${fault})
    endforeach()
    set_tests_properties(sanitizer_float_divide PROPERTIES
        PASS_REGULAR_EXPRESSION "runtime error: division by zero" LABELS unit)
    set_tests_properties(sanitizer_float_convert PROPERTIES
        PASS_REGULAR_EXPRESSION "runtime error: 1e\\+300 is outside the range of representable values of type 'int'"
        LABELS unit)
endif()
