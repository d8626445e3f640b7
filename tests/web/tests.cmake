# The page's build. The core's tests run under node: Debian 13's emscripten
# gives a 64 KiB stack, too small for a test that keeps a grid and its copy
# on it; Debian 12's loads the module with fetch wherever node has one,
# which cannot read a file path.
# (Emscripten before 3.1.25 calls the stack's size TOTAL_STACK.)
if(EMSCRIPTEN_VERSION VERSION_LESS 3.1.25)
    set(stack_size -sTOTAL_STACK=1MB)
else()
    set(stack_size -sSTACK_SIZE=1MB)
endif()
target_link_options(display_tests PRIVATE ${stack_size} -sENVIRONMENT=node)
find_program(NODE node REQUIRED)
set(node_command ${NODE} --no-experimental-fetch)
add_test(NAME display_tests COMMAND ${node_command} $<TARGET_FILE:display_tests>)
set_tests_properties(display_tests PROPERTIES LABELS "web;unit" TIMEOUT 300
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")

# The colours the reference says the dots show, for the browsers' tests:
# worked out under node by the reference, not by the page.
add_executable(web_reference_colours orca/reference_colours.cpp)
target_link_libraries(web_reference_colours PRIVATE picture_reference project_defaults)
target_link_options(web_reference_colours PRIVATE -sENVIRONMENT=node)
set(reference_colours ${CMAKE_CURRENT_BINARY_DIR}/web_reference_colours.txt)
add_test(NAME web_reference_colours
    COMMAND sh -c "\"$0\" --no-experimental-fetch \"$1\" > \"$2\"" ${NODE}
            $<TARGET_FILE:web_reference_colours> ${reference_colours})
set_tests_properties(web_reference_colours PROPERTIES FIXTURES_SETUP web_reference LABELS web)

# The page in Debian's Chromium at the screens' ratios and the browser's
# zooms, and in Firefox ESR; their screenshots stay in the build folder.
find_program(CHROMIUM chromium)
find_program(FIREFOX firefox-esr)
set(screenshots ${CMAKE_CURRENT_BINARY_DIR}/web/screenshots)
file(MAKE_DIRECTORY ${screenshots})
set(page ${KVR305_PAGE_DIR}/index.html)
function(add_page_test browser ratio zoom)
    string(REPLACE "." "_" name "page_${browser}_ratio_${ratio}_zoom_${zoom}")
    add_test(NAME ${name}
        COMMAND ${SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/web/page_test.py ${browser} ${ratio} ${zoom} ${page}
                ${reference_colours} ${screenshots})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED web_reference LABELS web TIMEOUT 300)
endfunction()
if(CHROMIUM)
    foreach(ratio 1 1.1 1.25 1.5 1.75 2)
        add_page_test(chromium ${ratio} 1)
    endforeach()
    foreach(zoom 0.8 0.9 1.1 1.25 1.5)
        add_page_test(chromium 1 ${zoom})
    endforeach()
else()
    message(STATUS "Page tests in Chromium left out: no chromium")
endif()
# The browser's zoom changed by its user's keys while the page is open: a
# window on an X server of the test's own, since a headless browser has no
# keys of its own.
find_program(XVFB_SERVER Xvfb)
find_program(XDOTOOL xdotool)
if(CHROMIUM AND XVFB_SERVER AND XDOTOOL)
    add_test(NAME page_chromium_zoom_changes
        COMMAND ${XVFB} ${SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/web/zoom_test.py ${page} ${reference_colours})
    set_tests_properties(page_chromium_zoom_changes PROPERTIES FIXTURES_REQUIRED web_reference
        LABELS "web;x11" TIMEOUT 300)
else()
    message(STATUS "The zoom test left out: no chromium, Xvfb or xdotool")
endif()
if(FIREFOX)
    foreach(ratio 1 1.5)
        add_page_test(firefox ${ratio} 1)
    endforeach()
else()
    message(STATUS "Page tests in Firefox left out: no firefox-esr")
endif()

# The page with the real screen reader: Orca in Chromium, heard through the
# desktop program's Orca test, with the page as its program; as that test
# does, Orca runs as a user of its own, in a D-Bus session of its own, held
# to two cores.
find_program(ORCA orca)
find_program(TASKSET taskset)
if(ORCA AND CHROMIUM AND TASKSET)
    add_test(NAME orca_page
        COMMAND ${TASKSET} -c 0,1 ${XVFB} --screen 1920x1200x24 ${SYSTEM_PYTHON}
                ${CMAKE_CURRENT_SOURCE_DIR}/orca/orca_test.py ${page} ${reference_colours})
    set_tests_properties(orca_page PROPERTIES FIXTURES_REQUIRED web_reference TIMEOUT 600 SKIP_RETURN_CODE 77
        LABELS "web;a11y")
else()
    message(STATUS "Orca's test of the page left out: no orca, chromium or taskset")
endif()

# The Debian package and the zip, each holding the page and opening it from
# where it lands; made again byte for byte, with the page itself, in a build
# folder of their own.
find_program(LINTIAN lintian)
find_program(DPKG_DEB dpkg-deb)
find_program(UNZIP unzip)
if(LINTIAN AND DPKG_DEB AND UNZIP AND CHROMIUM)
    add_test(NAME web_package
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/web/package_test.sh ${CMAKE_BINARY_DIR} ${KVR305_PAGE_ZIP}
                ${CMAKE_CURRENT_SOURCE_DIR}/web/page_test.py ${reference_colours})
    set_tests_properties(web_package PROPERTIES FIXTURES_SETUP web_deb FIXTURES_REQUIRED web_reference
        TIMEOUT 300 LABELS "web;packaging")
    add_test(NAME web_reproducible
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/checks/reproducible.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}
                ${CMAKE_BINARY_DIR}/reproduced ${CMAKE_TOOLCHAIN_FILE}
                kvr305-web_${PROJECT_VERSION}-1_all.deb kvr305-web-${PROJECT_VERSION}.zip web/page/index.html)
    set_tests_properties(web_reproducible PROPERTIES FIXTURES_REQUIRED web_deb TIMEOUT 600
        LABELS "web;packaging")
else()
    message(STATUS "The page's package tests left out: no lintian, dpkg-deb, unzip or chromium")
endif()
