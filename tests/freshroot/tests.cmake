# A newcomer's fresh Debian, each release bootstrapped once per build folder
# from this machine's mirror (needs root and the mirror): the run command
# builds and starts the program as root on Debian 12 and on Debian 13; as an
# ordinary user, and the Debian package built here, on this machine's own
# release. The bootstraps and the builds in them are the longest chain of
# the run: started first, they overlap the rest.
if(NOT KVR305_SANITIZE)
    set(fresh_root_scripts ${CMAKE_CURRENT_SOURCE_DIR}/freshroot)
    file(STRINGS /etc/os-release host_codename REGEX "^VERSION_CODENAME=")
    string(REGEX REPLACE "^VERSION_CODENAME=\"?([a-z]*)\"?$" "\\1" host_suite "${host_codename}")
    set(fresh_root_suites bookworm trixie)
    if(host_suite AND NOT host_suite IN_LIST fresh_root_suites)
        list(APPEND fresh_root_suites ${host_suite})
    endif()
    foreach(suite IN LISTS fresh_root_suites)
        add_test(NAME fresh_root_image_${suite} COMMAND ${fresh_root_scripts}/make_image.sh ${CMAKE_BINARY_DIR} ${suite})
        set_tests_properties(fresh_root_image_${suite} PROPERTIES
            FIXTURES_SETUP fresh_root_${suite} SKIP_RETURN_CODE 77 TIMEOUT 900 COST 1000 LABELS freshroot)
        add_test(NAME fresh_root_run_as_root_${suite}
            COMMAND ${fresh_root_scripts}/run_command.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR} root ${suite})
        set_tests_properties(fresh_root_run_as_root_${suite} PROPERTIES
            FIXTURES_REQUIRED fresh_root_${suite} SKIP_RETURN_CODE 77 TIMEOUT 2400 COST 900 LABELS freshroot)
    endforeach()
    if(host_suite)
        add_test(NAME fresh_root_run_as_newcomer
            COMMAND ${fresh_root_scripts}/run_command.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR} newcomer ${host_suite})
        set_tests_properties(fresh_root_run_as_newcomer PROPERTIES
            FIXTURES_REQUIRED fresh_root_${host_suite} SKIP_RETURN_CODE 77 TIMEOUT 2400 COST 900 LABELS freshroot)
    endif()

    # The Debian package built here, installed and started on this machine's
    # release; one made on Debian 12 also on Debian 13, where Debian 12's
    # users upgrade to.
    set(deb_suites ${host_suite})
    if(host_suite STREQUAL "bookworm")
        list(APPEND deb_suites trixie)
    endif()
    foreach(suite IN LISTS deb_suites)
        add_test(NAME deb_fresh_root_${suite} COMMAND ${fresh_root_scripts}/install_package.sh ${CMAKE_BINARY_DIR} ${suite})
        set_tests_properties(deb_fresh_root_${suite} PROPERTIES
            FIXTURES_REQUIRED "fresh_root_${suite};deb" SKIP_RETURN_CODE 77 TIMEOUT 900 LABELS "freshroot;packaging")
    endforeach()
endif()
