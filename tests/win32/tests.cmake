# Inside a cross build: the core's tests, the window and what a screen
# reader reads of it, and the version resources, all under Wine; and the
# release made again byte for byte.

# The program and the downloads that scripts/test.sh packed here before
# the tests.
include(${CMAKE_BINARY_DIR}/windows_packages.cmake)
set(package KVR305-${PROJECT_VERSION}-${KVR305_WINDOWS_ARCHITECTURE})
add_release_tests(${CMAKE_TOOLCHAIN_FILE} win32/KVR305.exe ${package}.zip ${package}-setup.exe)

# The window under Wine, on a display of its own.
add_executable(win32_window_tests win32/window_test.cpp)
target_link_libraries(win32_window_tests PRIVATE kvr305window_win32 picture_reference project_defaults uuid oleacc
    GTest::gtest_main)

# One Wine start for the whole binary rather than one per case.
set(wine_root ${CMAKE_CURRENT_BINARY_DIR}/wine)
add_test(NAME wine_prefix COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine/wine.sh --new)
add_test(NAME wine_prefix_removed COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine/wine.sh --remove)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine_prefix_removed PROPERTIES FIXTURES_CLEANUP wine)
add_test(NAME display_tests COMMAND display_tests)

# The version resources of the program and of the installer that cpack
# made (scripts/test.sh runs it before the tests), as Explorer reads them.
add_executable(version_tests windows/version_test.cpp)
target_compile_definitions(version_tests PRIVATE
    KVR305_VERSION="${PROJECT_VERSION}" KVR305_DESCRIPTION="${PROJECT_DESCRIPTION}"
    KVR305_VENDOR="${KVR305_VENDOR}" KVR305_COPYRIGHT="${KVR305_COPYRIGHT}")
target_link_libraries(version_tests PRIVATE project_defaults GTest::gtest version)
add_test(NAME version_tests COMMAND version_tests $<TARGET_FILE:KVR305> ${KVR305_WINDOWS_INSTALLER})

# Judged by GoogleTest's own summary, not only by the status Wine hands
# back: a program Wine could not start at all may still leave 0.
set_tests_properties(display_tests version_tests PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
add_test(NAME win32_window_tests
    COMMAND ${XVFB} --screen 1280x1024x24
            ${CMAKE_CURRENT_SOURCE_DIR}/wine/wine.sh $<TARGET_FILE:win32_window_tests>)
set_tests_properties(win32_window_tests PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")

# The window's place once more where it grows past the screen: at 192 DPI
# (1242 x 823 with its frame) on 1280 x 1024, in a prefix of that DPI.
set(high_dpi_wine_root ${CMAKE_CURRENT_BINARY_DIR}/wine-192dpi)
add_test(NAME win32_window_tests_192dpi
    COMMAND ${XVFB} --screen 1280x1024x24
            ${CMAKE_CURRENT_SOURCE_DIR}/wine/wine.sh $<TARGET_FILE:win32_window_tests>
            --gtest_filter=Win32WindowTest.LiesInsideTheWorkAreaAsNearItsCornerAsItCan)
add_test(NAME wine_prefix_192dpi_removed COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine/wine.sh --remove)
set_tests_properties(wine_prefix_192dpi_removed PROPERTIES FIXTURES_CLEANUP wine_192dpi LABELS wine)
set_tests_properties(win32_window_tests_192dpi PROPERTIES FIXTURES_REQUIRED wine_192dpi TIMEOUT 300
    LABELS "wine;x11"
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\."
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
set_tests_properties(win32_window_tests_192dpi wine_prefix_192dpi_removed PROPERTIES
    ENVIRONMENT "KVR305_WINE_ROOT=${high_dpi_wine_root};KVR305_WINE_DPI=192")

# A screen reader's MSAA client in a process of its own, which starts
# the program and reads it from outside.
add_executable(msaa_client win32/msaa_client.cpp)
target_link_libraries(msaa_client PRIVATE picture_reference project_defaults GTest::gtest uuid oleacc ole32 oleaut32)
add_dependencies(msaa_client KVR305)
add_test(NAME msaa_tests
    COMMAND ${XVFB} --screen 1280x1024x24
            ${CMAKE_CURRENT_SOURCE_DIR}/wine/wine.sh $<TARGET_FILE:msaa_client> $<TARGET_FILE:KVR305>)
# The prefix's Wine desktop keeps the X server of the first program it
# serves: the two tests with windows take turns.
set_tests_properties(win32_window_tests msaa_tests PROPERTIES RESOURCE_LOCK wine_prefix)
set_tests_properties(msaa_tests PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
set_tests_properties(wine_prefix wine_prefix_removed display_tests version_tests win32_window_tests msaa_tests
    PROPERTIES ENVIRONMENT KVR305_WINE_ROOT=${wine_root})
set_tests_properties(wine_prefix wine_prefix_removed display_tests version_tests PROPERTIES LABELS wine)
set_tests_properties(win32_window_tests PROPERTIES LABELS "wine;x11")
set_tests_properties(msaa_tests PROPERTIES LABELS "wine;x11;a11y")

# For the Linux build's tests of the program and its installer: what the
# desktop does to them from inside Windows (restoring, reading controls,
# telling their memory).
add_executable(desktop_helper windows/desktop_helper.cpp)
target_compile_definitions(desktop_helper PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN)
target_link_libraries(desktop_helper PRIVATE project_defaults psapi shell32 advapi32)
