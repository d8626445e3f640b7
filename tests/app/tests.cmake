# The Linux program's window, driving the very code the program runs.

# Window tests on Qt's offscreen platform: no display needed.
add_executable(window_tests
    app/picture.h
    app/wait.h
    app/window_test.cpp
)
target_compile_definitions(window_tests PRIVATE KVR305_ICONS="${PROJECT_SOURCE_DIR}/app/icons")
target_link_libraries(window_tests PRIVATE kvr305window picture_reference shell project_defaults Qt6::Test)
add_test(NAME window_tests COMMAND window_tests)
# Its screen as large as the X tests' (the platform's own is 800 x 600, on
# which the window is moved in from the right edge).
set_tests_properties(window_tests PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/app/offscreen_1920x1200.json"
    TIMEOUT 120 LABELS unit)

# The switch to a UTF-8 locale, each case in a process of its own.
add_executable(utf8locale_tests app/utf8locale_test.cpp)
target_link_libraries(utf8locale_tests PRIVATE utf8locale project_defaults GTest::gtest_main)
gtest_discover_tests(utf8locale_tests DISCOVERY_TIMEOUT 30 PROPERTIES LABELS unit)

# Counts heap allocations around a burst of presses; a binary of its own,
# since it replaces operator new.
add_executable(allocation_tests
    app/allocation_test.cpp
    app/picture.h
)
target_link_libraries(allocation_tests PRIVATE kvr305window picture_reference project_defaults Qt6::Test)
add_test(NAME allocation_tests COMMAND allocation_tests)
set_tests_properties(allocation_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS unit)

# Every test that needs an X server starts one of its own.
find_program(XVFB_PROGRAM Xvfb REQUIRED)
find_library(XCB_LIBRARY xcb REQUIRED)

# The window at the usual desktop scales, each on an X server of its own.
add_executable(scale_tests
    app/picture.h
    app/scale_test.cpp
)
target_link_libraries(scale_tests PRIVATE kvr305window picture_reference shell project_defaults Qt6::Test
    ${XCB_LIBRARY})
set(scale_test_names)
foreach(scale 0.5 0.75 1 1.25 1.5 1.75 2)
    string(REPLACE "." "_" name "scale_tests_${scale}")
    list(APPEND scale_test_names ${name})
    add_test(NAME ${name} COMMAND ${XVFB} $<TARGET_FILE:scale_tests>)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_SCALE_FACTOR=${scale}" LABELS x11)
endforeach()
# At 2 the window is 1232 pixels wide: from its corner it would end past a
# 1280-pixel screen.
add_test(NAME scale_tests_2_narrow_screen COMMAND ${XVFB} --screen 1280x1024x24 $<TARGET_FILE:scale_tests>)
set_tests_properties(scale_tests_2_narrow_screen PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_SCALE_FACTOR=2"
    LABELS x11)
list(APPEND scale_test_names scale_tests_2_narrow_screen)
