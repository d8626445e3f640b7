# Read by cpack for each generator in turn.

# The archive's entries carry the build's one time, whatever cpack's
# environment says; a zip stores it as a local time too, which is then UTC's.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_KVR305_SOURCE_DATE_EPOCH})
set(ENV{TZ} UTC)
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
    # The archive carries the licence text beside the program.
    set(CPACK_INSTALL_CMAKE_PROJECTS
        "${CPACK_KVR305_BUILD_DIR};KVR305;ALL;/"
        "${CPACK_KVR305_BUILD_DIR};KVR305;portable;/")
endif()
