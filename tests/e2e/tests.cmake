# The real program as a person and a screen reader meet it, on X servers
# of their own.

# The tests' X server itself: it keeps taking clients one after another.
add_executable(x_server_clients e2e/x_server_clients.cpp)
target_link_libraries(x_server_clients PRIVATE project_defaults ${XCB_LIBRARY})
add_test(NAME x_server_clients COMMAND ${XVFB} $<TARGET_FILE:x_server_clients>)
set_tests_properties(x_server_clients PROPERTIES TIMEOUT 60 LABELS x11)

# The real program in a real X server, seen through screen grabs.
find_program(XDOTOOL xdotool REQUIRED)

add_executable(screen_tests
    app/picture.h
    app/wait.h
    e2e/screen_test.cpp
)
target_include_directories(screen_tests PRIVATE app)
target_compile_definitions(screen_tests PRIVATE KVR305_PATH="$<TARGET_FILE:KVR305>"
    $<$<BOOL:${KVR305_SANITIZE}>:PROGRAM_UNDER_SANITIZERS>)
target_link_libraries(screen_tests PRIVATE picture_reference shell project_defaults Qt6::Widgets Qt6::Test
    ${XCB_LIBRARY})
add_dependencies(screen_tests KVR305)
# No window manager: the window lands exactly where the program puts it.
add_test(NAME screen_tests
    COMMAND ${XVFB} --screen 1920x1200x24
            $<TARGET_FILE:screen_tests>)
set_tests_properties(screen_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 300 LABELS x11)

# The real program as a screen reader meets it: through AT-SPI, with Debian's
# Python bindings (the system's Python, whatever python3 comes first on the
# PATH), in a D-Bus session of its own that starts its own accessibility bus.
find_program(DBUS_RUN_SESSION dbus-run-session REQUIRED)
add_test(NAME atspi_tests
    COMMAND ${XVFB} --screen 1920x1200x24
            ${DBUS_RUN_SESSION} -- ${SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/atspi_test.py
            $<TARGET_FILE:KVR305>)
set_tests_properties(atspi_tests PROPERTIES TIMEOUT 180 LABELS "a11y;x11")

# A screen reader started after the accessibility registry was restarted
# (it crashed, or the session's was replaced) finds the program all the same.
add_test(NAME atspi_registry_restart
    COMMAND ${XVFB} --screen 1920x1200x24
            ${DBUS_RUN_SESSION} -- ${SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/atspi_registry_restart_test.py
            $<TARGET_FILE:KVR305>)
set_tests_properties(atspi_registry_restart PROPERTIES TIMEOUT 180 LABELS "a11y;x11")

# Where no window system can be reached: one line and status 1, no abort.
add_test(NAME no_display COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/no_display.sh $<TARGET_FILE:KVR305>)
set_tests_properties(no_display PROPERTIES LABELS unit)

# Started with its standard streams closed or stuck, or at a scale no window
# fits: the window all the same, or one line and status 1.
add_test(NAME bad_starts
    COMMAND ${XVFB} --screen 1920x1200x24
            ${SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/bad_start_test.py $<TARGET_FILE:KVR305>)
set_tests_properties(bad_starts PROPERTIES TIMEOUT 300 LABELS x11)

# What the program touches on the system, traced.
find_program(STRACE strace)
if(STRACE AND NOT KVR305_SANITIZE)
    add_test(NAME writes_nothing
        COMMAND ${XVFB} --screen 1920x1200x24
                ${CMAKE_CURRENT_SOURCE_DIR}/e2e/writes_nothing.sh $<TARGET_FILE:KVR305>)
    set_tests_properties(writes_nothing PROPERTIES TIMEOUT 120 LABELS x11)
endif()
