# The real program as a native Wayland client, at the output scales the
# desktops offer (100 to 200 %), on a headless compositor of its own, which
# the test takes as a parameter and drives through that compositor's own
# interfaces. Where a compositor, its tools or Qt's Wayland plugin are
# missing, its test is not added: the test command installs them. Not under
# the sanitizers: the program's own code runs there as in the screen tests,
# and the leak checker would judge Qt's Wayland plugin instead.
find_file(QT_WAYLAND_PLUGIN libqwayland-generic.so PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforms
    NO_DEFAULT_PATH)
find_program(SWAY sway)
find_program(GRIM grim)
find_program(WTYPE wtype)
find_program(GNOME_SHELL gnome-shell)
find_program(GDBUS gdbus)
find_program(WAYLAND_INFO wayland-info)
find_program(KWIN_WAYLAND kwin_wayland)
find_program(KSCREEN_DOCTOR kscreen-doctor)
find_program(WAYLAND_SCANNER wayland-scanner)
find_file(FAKE_INPUT_PROTOCOL fake-input.xml PATHS /usr/share/plasma-wayland-protocols NO_DEFAULT_PATH)
find_library(WAYLAND_CLIENT_LIBRARY wayland-client)
find_program(WESTON weston)
find_program(XVFB Xvfb)
find_program(XDOTOOL xdotool)
find_program(IMPORT import)
find_package(Qt6 COMPONENTS DBus)
set(compositors)
if(SWAY AND GRIM AND WTYPE)
    list(APPEND compositors sway)
endif()
if(GNOME_SHELL AND GDBUS AND WAYLAND_INFO)
    list(APPEND compositors gnome)
endif()
if(KWIN_WAYLAND AND KSCREEN_DOCTOR AND GDBUS AND WAYLAND_SCANNER AND FAKE_INPUT_PROTOCOL AND WAYLAND_CLIENT_LIBRARY)
    list(APPEND compositors kwin)
endif()
# weston: with its XWayland, in a window of an X server of the test's own.
if(WESTON AND XVFB AND XDOTOOL AND IMPORT)
    list(APPEND compositors weston)
endif()
if(QT_WAYLAND_PLUGIN AND Qt6DBus_FOUND AND compositors AND NOT KVR305_SANITIZE)
    add_executable(wayland_tests
        app/picture.h
        wayland/wayland_test.cpp
    )
    target_include_directories(wayland_tests PRIVATE app)
    target_compile_definitions(wayland_tests PRIVATE KVR305_PATH="$<TARGET_FILE:KVR305>"
        FAKE_KEYS_PATH="${CMAKE_CURRENT_BINARY_DIR}/fake_keys")
    target_link_libraries(wayland_tests PRIVATE picture_reference shell project_defaults Qt6::DBus Qt6::Gui Qt6::Test
        ${XCB_LIBRARY})
    add_dependencies(wayland_tests KVR305)
    if("kwin" IN_LIST compositors)
        # KWin's keys come through its own fake-input protocol, whose code
        # the scanner writes in C.
        enable_language(C)
        set(fake_input ${CMAKE_CURRENT_BINARY_DIR}/fake-input)
        add_custom_command(OUTPUT ${fake_input}-client-protocol.h ${fake_input}-protocol.c
            COMMAND ${WAYLAND_SCANNER} client-header ${FAKE_INPUT_PROTOCOL} ${fake_input}-client-protocol.h
            COMMAND ${WAYLAND_SCANNER} private-code ${FAKE_INPUT_PROTOCOL} ${fake_input}-protocol.c
            DEPENDS ${FAKE_INPUT_PROTOCOL})
        add_executable(fake_keys
            wayland/fake_keys.cpp
            ${fake_input}-client-protocol.h
            ${fake_input}-protocol.c
        )
        target_include_directories(fake_keys PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
        target_link_libraries(fake_keys PRIVATE project_defaults ${WAYLAND_CLIENT_LIBRARY})
        add_dependencies(wayland_tests fake_keys)
    endif()
    foreach(compositor IN LISTS compositors)
        set(runs ${compositor})
        if(compositor STREQUAL "weston")
            # Its output's scale is fixed when it starts: a run for each.
            # weston 10 places an XWayland window at 2 differently from run
            # to run, at times with the picture's last dot off its screen:
            # only the compositor decides it, and a test of it would fail
            # now and then.
            execute_process(COMMAND ${WESTON} --version OUTPUT_VARIABLE weston_version ERROR_QUIET)
            string(REGEX MATCH "[0-9]+" weston_major "${weston_version}")
            set(runs weston_1)
            if(weston_major GREATER_EQUAL 14)
                list(APPEND runs weston_2)
            endif()
        endif()
        foreach(run IN LISTS runs)
            add_test(NAME wayland_tests_${run}
                COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wayland/desktop.sh ${compositor} $<TARGET_FILE:wayland_tests>)
            # 77: the compositor cannot do here what the test needs of it,
            # and says why.
            set_tests_properties(wayland_tests_${run} PROPERTIES TIMEOUT 300 LABELS wayland SKIP_RETURN_CODE 77)
        endforeach()
    endforeach()
    if("weston" IN_LIST compositors)
        set_tests_properties(wayland_tests_weston_1 PROPERTIES ENVIRONMENT KVR305_WESTON_SCALE=1)
        if(TEST wayland_tests_weston_2)
            set_tests_properties(wayland_tests_weston_2 PROPERTIES ENVIRONMENT KVR305_WESTON_SCALE=2)
        endif()
    endif()
elseif(NOT KVR305_SANITIZE)
    message(STATUS "Wayland tests left out: they need qt6-wayland and sway, grim and wtype, gnome-shell and wayland-utils, or kwin-wayland, kscreen-doctor and the fake-input protocol")
endif()
