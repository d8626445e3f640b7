# The core and the shell's models, without a window: in seconds, here and
# under Wine.
add_executable(display_tests
    display/cellgrid_test.cpp
    display/dotsurface_test.cpp
    display/randomsource_test.cpp
    shell/dotcursor_test.cpp
    shell/dotinspector_test.cpp
    shell/dottable_test.cpp
    shell/screenplace_test.cpp
)
target_link_libraries(display_tests PRIVATE display shell picture_reference project_defaults GTest::gtest_main)

if(NOT WIN32 AND NOT EMSCRIPTEN)
    gtest_discover_tests(display_tests DISCOVERY_TIMEOUT 30 PROPERTIES LABELS unit)

    # The core under valgrind: no invalid access, nothing of ours leaked.
    find_program(VALGRIND valgrind)
    if(VALGRIND AND NOT KVR305_SANITIZE)
        add_test(NAME display_tests_memcheck
            COMMAND ${VALGRIND} --error-exitcode=1 --leak-check=full
                    --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect
                    $<TARGET_FILE:display_tests>)
        set_tests_properties(display_tests_memcheck PROPERTIES TIMEOUT 600 LABELS unit)
    endif()
endif()
