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
find_package(Qt6 COMPONENTS DBus)
set(compositors)
if(SWAY AND GRIM AND WTYPE)
    list(APPEND compositors sway)
endif()
if(GNOME_SHELL AND GDBUS AND WAYLAND_INFO)
    list(APPEND compositors gnome)
endif()
if(QT_WAYLAND_PLUGIN AND Qt6DBus_FOUND AND compositors AND NOT KVR305_SANITIZE)
    add_executable(wayland_tests
        app/picture.h
        wayland/wayland_test.cpp
    )
    target_include_directories(wayland_tests PRIVATE app)
    target_compile_definitions(wayland_tests PRIVATE KVR305_PATH="$<TARGET_FILE:KVR305>")
    target_link_libraries(wayland_tests PRIVATE picture_reference shell project_defaults Qt6::DBus Qt6::Gui Qt6::Test)
    add_dependencies(wayland_tests KVR305)
    foreach(compositor IN LISTS compositors)
        add_test(NAME wayland_tests_${compositor}
            COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wayland/desktop.sh ${compositor} $<TARGET_FILE:wayland_tests>)
        set_tests_properties(wayland_tests_${compositor} PROPERTIES TIMEOUT 300 LABELS wayland)
    endforeach()
elseif(NOT KVR305_SANITIZE)
    message(STATUS "Wayland tests left out: they need qt6-wayland and sway, grim and wtype, or gnome-shell and wayland-utils")
endif()
