# The real program as a native Wayland client, at whole and fractional
# output scales, on a headless sway of its own; grim grabs the output and
# wtype types on the seat's keyboard. Where those or Qt's Wayland plugin
# are missing the test is not added: the test command installs them. Not
# under the sanitizers: the program's own code runs there as in the screen
# tests, and the leak checker would judge Qt's Wayland plugin instead.
find_program(SWAY sway)
find_program(GRIM grim)
find_program(WTYPE wtype)
find_file(QT_WAYLAND_PLUGIN libqwayland-generic.so PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforms
    NO_DEFAULT_PATH)
if(SWAY AND GRIM AND WTYPE AND QT_WAYLAND_PLUGIN AND NOT KVR305_SANITIZE)
    add_executable(wayland_tests
        app/picture.h
        wayland/wayland_test.cpp
    )
    target_include_directories(wayland_tests PRIVATE app)
    target_compile_definitions(wayland_tests PRIVATE KVR305_PATH="$<TARGET_FILE:KVR305>")
    target_link_libraries(wayland_tests PRIVATE picture_reference shell project_defaults Qt6::Gui Qt6::Test)
    add_dependencies(wayland_tests KVR305)
    add_test(NAME wayland_tests
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wayland/sway.sh $<TARGET_FILE:wayland_tests>)
    set_tests_properties(wayland_tests PROPERTIES TIMEOUT 180 LABELS wayland)
elseif(NOT KVR305_SANITIZE)
    message(STATUS "Wayland tests left out: they need sway, grim, wtype and qt6-wayland")
endif()
