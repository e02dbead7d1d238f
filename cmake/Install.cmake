# Installing Quillet into a prefix, and the Debian package built from that installation.
#   cmake --install build/default --prefix /usr/local
#   cpack --config build/default/CPackConfig.cmake -G DEB -B build/default/package
include(GNUInstallDirs)

set(QUILLET_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(QUILLET_APP_ID io.github.quillet.quillet)
set(QUILLET_ICON_SVG ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/quillet.svg)

# The pixel sizes of the program's icon are drawn at build time from the scalable one.
add_executable(quillet_render_icon ${QUILLET_PACKAGING_DIR}/RenderIcon.cpp)
target_link_libraries(quillet_render_icon PRIVATE Qt6::Gui Qt6::Svg)
set(QUILLET_ICON_PNGS)
foreach(size 16 32 48)
    set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/quillet.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
        COMMAND quillet_render_icon ${QUILLET_ICON_SVG} ${size} ${png}
        DEPENDS quillet_render_icon ${QUILLET_ICON_SVG}
        COMMENT "Rendering the ${size}x${size} program icon")
    list(APPEND QUILLET_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(quillet_icons ALL DEPENDS ${QUILLET_ICON_PNGS})


install(TARGETS quillet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QUILLET_PACKAGING_DIR}/quillet.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUILLET_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${QUILLET_PACKAGING_DIR}/${QUILLET_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The man page names the installed folders, so it is written when the prefix is known: at
# install time (the Debian package installs under /usr whatever the build was configured for).
install(CODE "
    set(PROJECT_VERSION ${PROJECT_VERSION})
    set(QUILLET_FULL_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/quillet\")
    set(QUILLET_FULL_DOCDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/quillet\")
    # One folder per destination, so two installations at once do not share the file.
    string(MD5 destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(page ${CMAKE_CURRENT_BINARY_DIR}/man/\${destination}/quillet.1)
    configure_file(${QUILLET_PACKAGING_DIR}/quillet.1.in \${page} @ONLY)
    # Compressed, without a time stamp, so the same page gives the same bytes.
    execute_process(COMMAND gzip -9nkf \${page} COMMAND_ERROR_IS_FATAL ANY)
    file(INSTALL \${page}.gz
        DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\")
")
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillet)
# The copyright file in Debian's machine-readable form, and the changelog, compressed as
# Debian keeps it.
set(QUILLET_MAINTAINER "Quillet maintainers <maintainers@users.noreply.c-seed-471353e5.example>")
configure_file(${QUILLET_PACKAGING_DIR}/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright @ONLY)
configure_file(${QUILLET_PACKAGING_DIR}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
    COMMAND gzip -9nkf ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog
    COMMENT "Compressing the changelog")
add_custom_target(quillet_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillet)
# The about box reads this file from the current folder, and this installed copy when the
# current folder has none. OPTIONAL: a tree without the file still installs.
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/About Quillet.txt"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/quillet OPTIONAL)
# The program finds its installed data from its own folder, whatever the prefix.
file(RELATIVE_PATH QUILLET_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
    ${CMAKE_INSTALL_FULL_DATADIR}/quillet)
set_property(SOURCE platform/shell/InstalledData.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS QUILLET_DATA_FROM_BIN="${QUILLET_DATA_FROM_BIN}")

# The Debian package: the shared libraries the program links give most dependencies; the
# SVG icon engine is a plugin, so its package is named by hand.
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VENDOR "The Quillet developers")
set(CPACK_PACKAGE_CONTACT ${QUILLET_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUILLET_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small, fast, dependable plain-text editor")
# The lines of the long description stay within 80 columns, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Quillet edits one plain-text file at a time in a single window: New, Open,\n"
    "Save and Save As with a prompt before unsaved text is lost, cut, copy, paste\n"
    "and undo, find and replace, printing, and a choice of font and background\n"
    "colour. Every byte of a file survives a load and a save.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG plug-in and the spooler's library are loaded while the program runs, so the
# linked libraries do not name them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, libcups2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_STRIP_FILES ON)
# Only the editor goes into the package; the tests install nothing.
include(CPack)
