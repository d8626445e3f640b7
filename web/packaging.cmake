# The page as Debian installs it, a package of its own for every
# architecture (`cpack` in this build folder writes
# kvr305-web_<version>-1_all.deb), and as a zip of its folder to put on any
# static web server (kvr305-web-<version>.zip, made with the page).
set(KVR305_PAGE_ZIP ${CMAKE_BINARY_DIR}/kvr305-web-${PROJECT_VERSION}.zip CACHE INTERNAL "The page's zip")
install(FILES ${KVR305_PAGE_DIR}/index.html DESTINATION share/kvr305/web)

set(doc_dir share/doc/kvr305-web)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${doc_dir})
# The desktop package's changelog entry, under this package's name, dated by
# the commit and compressed as Debian wants (gzip -n stores no time).
string(TIMESTAMP KVR305_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(READ ${PROJECT_SOURCE_DIR}/packaging/changelog.in changelog)
string(REGEX REPLACE "^kvr305 " "kvr305-web " changelog "${changelog}")
string(CONFIGURE "${changelog}" changelog @ONLY)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/changelog "${changelog}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog.in)
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog_gz}
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/changelog > ${changelog_gz}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog)
install(FILES ${changelog_gz} DESTINATION ${doc_dir})

# The zip holds the folder kvr305-web/ with index.html in it. zip keeps no
# owner and no time of its own with -X, and stores the file's time as local
# time: the build's one time, in UTC.
find_program(ZIP zip REQUIRED)
set(zip_folder ${CMAKE_CURRENT_BINARY_DIR}/zip/kvr305-web)
add_custom_command(OUTPUT ${KVR305_PAGE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_CURRENT_BINARY_DIR}/zip ${KVR305_PAGE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${KVR305_PAGE_DIR}/index.html ${zip_folder}/index.html
    COMMAND chmod 0644 ${zip_folder}/index.html
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 touch -d @${KVR305_SOURCE_DATE_EPOCH} ${zip_folder}/index.html
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_CURRENT_BINARY_DIR}/zip
            ${CMAKE_COMMAND} -E env TZ=UTC0 ${ZIP} -X -D -q -9 ${KVR305_PAGE_ZIP} kvr305-web/index.html
    DEPENDS ${KVR305_PAGE_DIR}/index.html
    COMMENT "Zipping the page")
add_custom_target(page_zip ALL DEPENDS ${KVR305_PAGE_ZIP} ${changelog_gz})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvr305-web)
set(CPACK_PACKAGE_VENDOR "${KVR305_VENDOR}")
set(CPACK_PACKAGE_CONTACT "The KVR305 developers <developers@kvr305.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour dot-matrix display simulator for the web browser")
set(CPACK_PACKAGE_DESCRIPTION "KVR305 shows a colour dot-matrix display of 128 columns by 64 rows. This
package holds it as a web page, one file with nothing to load from
elsewhere, to open in a browser from /usr/share/kvr305/web/index.html or
to serve from any web server. It opens with every dot in a colour of its
own; one button fills the display with a gradient, another raises the red
of every dot.")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "chromium | firefox-esr | www-browser")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_KVR305_SOURCE_DATE_EPOCH ${KVR305_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_options.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
