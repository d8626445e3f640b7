# The Linux program as the desktop and Debian meet it: icons, launcher
# entry and AppStream description, the install layout and the package.

# The icon set: the committed files are what the generator draws, and the
# Windows icon file is well formed.
add_executable(icon_tests desktop/icon_test.cpp)
target_compile_definitions(icon_tests PRIVATE KVR305_ICO="${PROJECT_SOURCE_DIR}/app/icons/kvr305.ico")
target_link_libraries(icon_tests PRIVATE project_defaults GTest::gtest_main)
add_test(NAME icon_tests COMMAND icon_tests)
add_test(NAME icons_are_the_generators_output
    COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:make_icons> -DCOMMITTED=${PROJECT_SOURCE_DIR}/app/icons
            -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/icons -P ${CMAKE_CURRENT_SOURCE_DIR}/desktop/compare_icons.cmake)
set_tests_properties(icon_tests icons_are_the_generators_output PROPERTIES LABELS unit)

# Linux desktop integration and the install layout.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
if(DESKTOP_FILE_VALIDATE AND APPSTREAMCLI)
    add_test(NAME desktop_files_validate
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/desktop/validate.sh
                ${PROJECT_SOURCE_DIR}/desktop/org.kvr305.KVR305.desktop
                ${PROJECT_BINARY_DIR}/desktop/org.kvr305.KVR305.metainfo.xml)
    set_tests_properties(desktop_files_validate PROPERTIES LABELS packaging)
endif()
add_test(NAME install_layout COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/desktop/install_layout.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install_layout PROPERTIES LABELS packaging)
# The install straight after the run command, which builds the program
# alone: a build of its own, made once, not again under the sanitizers.
if(NOT KVR305_SANITIZE)
    add_test(NAME install_after_run_command
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/desktop/install_after_run.sh ${PROJECT_SOURCE_DIR}
                ${CMAKE_CURRENT_BINARY_DIR}/install-after-run)
    set_tests_properties(install_after_run_command PROPERTIES TIMEOUT 600 LABELS packaging)
endif()

# The Debian package, built and linted here; the fresh roots install and
# start it (freshroot/tests.cmake). Made again byte for byte with the rest
# of the release.
if(NOT KVR305_SANITIZE)
    add_test(NAME deb_package
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/desktop/deb_package.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
    set_tests_properties(deb_package PROPERTIES FIXTURES_SETUP deb TIMEOUT 300 LABELS packaging)
    add_release_tests(none kvr305_${PROJECT_VERSION}-1_*.deb packaging/KVR305.1.gz)
    set_tests_properties(reproducible PROPERTIES FIXTURES_REQUIRED deb)
endif()
