# The program with the real screen reader, Orca, in a private session of the
# same kind as the AT-SPI test's (the test starts it, as a user of its own), heard through a speech server of the
# test's own; the dots' words against the reference's colours. Held to two
# cores, as a modest machine would run it, since it also times Orca's review
# of the screen.
add_executable(reference_colours orca/reference_colours.cpp)
target_link_libraries(reference_colours PRIVATE picture_reference project_defaults)
find_program(ORCA orca)
find_program(TASKSET taskset)
# Not under the sanitizers: where Orca answers a forwarded key late, Qt's
# AT-SPI bridge leaks the pending call, in libQt6Gui code without symbols
# that no suppression could name; the sanitizers meet the program's own
# accessibility code in atspi_tests.
if(ORCA AND NOT KVR305_SANITIZE)
    add_test(NAME orca_tests
        COMMAND ${TASKSET} -c 0,1 ${XVFB} --screen 1920x1200x24
                ${SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/orca/orca_test.py
                $<TARGET_FILE:KVR305> ${CMAKE_CURRENT_BINARY_DIR}/reference_colours.txt)
    add_test(NAME orca_reference_colours
        COMMAND ${CMAKE_COMMAND} -E env sh -c "$<TARGET_FILE:reference_colours> > ${CMAKE_CURRENT_BINARY_DIR}/reference_colours.txt")
    set_tests_properties(orca_reference_colours PROPERTIES FIXTURES_SETUP orca_reference LABELS a11y)
    set_tests_properties(orca_tests PROPERTIES FIXTURES_REQUIRED orca_reference TIMEOUT 600 SKIP_RETURN_CODE 77
        LABELS "a11y;x11")
endif()
