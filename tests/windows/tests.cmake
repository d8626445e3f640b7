# The Windows programs cross-built beside this build, as scripts/test.sh
# passes them: what they import and carry, read from the executables, and
# the real-window tests of the Linux program run on them under Wine, in a
# prefix made for the run for each of them.
set(KVR305_WINDOWS_BUILDS "" CACHE STRING "Build folders of the Windows program (cross builds) to test")
set(KVR305_WINDOWS_NEXT_BUILDS "" CACHE STRING
    "The same cross builds one version on, in the same order, for the installers' upgrade test")
if(KVR305_WINDOWS_BUILDS AND NOT KVR305_SANITIZE)
    find_program(WINE wine REQUIRED)
    find_program(OBJDUMP_PE x86_64-w64-mingw32-objdump REQUIRED)
    add_executable(windows_resources_tests desktop/windows_resources_test.cpp)
    target_link_libraries(windows_resources_tests PRIVATE project_defaults GTest::gtest_main)

    set(wine_launcher ${CMAKE_CURRENT_SOURCE_DIR}/wine/wine.sh)

    # Every build's installer, for the check that none installs beside another.
    set(windows_installers)
    foreach(windows_build IN LISTS KVR305_WINDOWS_BUILDS)
        include(${windows_build}/windows_packages.cmake)
        list(APPEND windows_installers ${KVR305_WINDOWS_INSTALLER})
    endforeach()

    # The next version's installer of each build, by the same index, signed
    # with the certificate beside it.
    set(next_installers)
    set(next_certificates)
    foreach(next_build IN LISTS KVR305_WINDOWS_NEXT_BUILDS)
        include(${next_build}/windows_packages.cmake)
        list(APPEND next_installers ${KVR305_WINDOWS_INSTALLER})
        if(NOT KVR305_WINDOWS_SIGN_CERT)
            message(FATAL_ERROR "${next_build} is not signed: configure it with KVR305_SIGN_CERT and KVR305_SIGN_KEY")
        endif()
        list(APPEND next_certificates ${KVR305_WINDOWS_SIGN_CERT})
    endforeach()
    list(LENGTH KVR305_WINDOWS_BUILDS windows_build_count)
    list(LENGTH next_installers next_installer_count)
    if(NOT next_installer_count EQUAL windows_build_count)
        message(FATAL_ERROR "KVR305_WINDOWS_NEXT_BUILDS must name one build for each of KVR305_WINDOWS_BUILDS")
    endif()

    set(build_index 0)
    foreach(windows_build IN LISTS KVR305_WINDOWS_BUILDS)
        list(GET next_installers ${build_index} next_installer)
        list(GET next_certificates ${build_index} next_certificate)
        math(EXPR build_index "${build_index} + 1")
        # build-win64 gives the tests' suffix win64.
        get_filename_component(build_name ${windows_build} NAME)
        string(REGEX REPLACE ".*-" "" suffix ${build_name})
        set(windows_program ${windows_build}/win32/KVR305.exe)
        set(windows_helper ${windows_build}/tests/desktop_helper.exe)

        add_test(NAME windows_resources_${suffix} COMMAND windows_resources_tests)
        include(${windows_build}/windows_packages.cmake)
        set_tests_properties(windows_resources_${suffix} PROPERTIES
            ENVIRONMENT "KVR305_EXE=${windows_program};KVR305_INSTALLER=${KVR305_WINDOWS_INSTALLER}")
        add_test(NAME windows_imports_${suffix}
            COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/checks/windows_imports.sh ${OBJDUMP_PE} ${windows_program})
        set_tests_properties(windows_resources_${suffix} windows_imports_${suffix} PROPERTIES LABELS packaging)

        # A prefix for each program, so that the two run side by side: a
        # prefix's Wine desktop keeps the X server of the first program it
        # serves, and each screen test has an X server of its own.
        set(wine_root ${CMAKE_CURRENT_BINARY_DIR}/wine-${suffix})
        add_test(NAME wine_prefix_${suffix} COMMAND ${wine_launcher} --new)
        add_test(NAME wine_prefix_removed_${suffix} COMMAND ${wine_launcher} --remove)
        set_tests_properties(wine_prefix_${suffix} PROPERTIES
            FIXTURES_SETUP wine_${suffix} ENVIRONMENT KVR305_WINE_ROOT=${wine_root} LABELS wine)
        set_tests_properties(wine_prefix_removed_${suffix} PROPERTIES
            FIXTURES_CLEANUP wine_${suffix} ENVIRONMENT KVR305_WINE_ROOT=${wine_root} LABELS wine)
        add_test(NAME screen_tests_${suffix} COMMAND ${XVFB} --screen 1920x1200x24 $<TARGET_FILE:screen_tests>)
        # Under Wine on a loaded machine the storm of 10,000 presses, one
        # test function, may take longer than Qt Test's five minutes a
        # function: ctest's deadline bounds the whole instead.
        set_tests_properties(screen_tests_${suffix} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;KVR305_PROGRAM=${windows_program};KVR305_LAUNCHER=${wine_launcher};KVR305_FRAMED=1;KVR305_WINE_ROOT=${wine_root};KVR305_WINDOWS_HELPER=${windows_helper};QTEST_FUNCTION_TIMEOUT=840000"
            FIXTURES_REQUIRED wine_${suffix} TIMEOUT 900 LABELS "wine;x11")

        # The downloads that cpack made there: the installer installed, its
        # program started from the Start-menu shortcut's target and removed
        # again; the portable archive unpacked and its program started. Each
        # in a prefix of its own, the start-up picture checked by the screen
        # tests.
        set(architecture ${KVR305_WINDOWS_ARCHITECTURE})
        set(other_installers ${windows_installers} none)
        list(REMOVE_ITEM other_installers ${KVR305_WINDOWS_INSTALLER})
        list(GET other_installers 0 other_installer)
        set(startup_picture $<TARGET_FILE:screen_tests> opensAtItsPlaceWithTheStartupPicture)
        add_test(NAME windows_installer_${architecture}
            COMMAND ${XVFB} --screen 1920x1200x24
                    ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer.sh ${wine_launcher} ${KVR305_WINDOWS_INSTALLER}
                    ${architecture} ${KVR305_WINDOWS_VERSION} ${other_installer} ${windows_helper} ${next_installer}
                    ${next_certificate} ${startup_picture})
        add_test(NAME windows_portable_${architecture}
            COMMAND ${XVFB} --screen 1920x1200x24
                    ${CMAKE_CURRENT_SOURCE_DIR}/windows/portable.sh ${wine_launcher} ${KVR305_WINDOWS_ARCHIVE}
                    ${architecture} ${startup_picture})
        set_tests_properties(windows_installer_${architecture} windows_portable_${architecture} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;KVR305_FRAMED=1" TIMEOUT 300 LABELS "wine;x11;packaging")
        set_tests_properties(windows_installer_${architecture} PROPERTIES TIMEOUT 600)
    endforeach()
endif()
