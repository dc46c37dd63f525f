# The Debian packages: `cpack -G DEB` in the build folder writes two from one build, each from the
# install rules of its component:
#   vantor-cli_<version>_<arch>.deb (component cli): the engine in the command line, its man page
#       and completion. No Qt: a server or a rescue system gets no GUI library with it.
#   vantor_<version>_<arch>.deb (component gui): the window, menu entry, icons, AppStream metadata,
#       man page and file-manager actions; it depends on vantor-cli of the same version.
include(GNUInstallDirs)

# Debian's hardening, which lintian checks in the programs: fortified C library calls (they need
# the optimiser, so not in a Debug build) and a read-only relocation table bound at start-up.
target_compile_options(vantor_common INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
target_link_options(vantor_common INTERFACE -Wl,-z,relro -Wl,-z,now)

set(VANTOR_PACKAGE_MAINTAINER "Vantor contributors <vantor@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")
# The date of the changelog entry of this version, as Debian changelogs write it.
set(VANTOR_RELEASE_DATE "Thu, 17 Dec 2026 06:00:00 +0000")

# Debian wants the copyright and a changelog in each package's documentation folder.
configure_file(${PROJECT_SOURCE_DIR}/data/package/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/data/package/copyright ${CMAKE_BINARY_DIR}/package/changelog
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantor-cli COMPONENT cli)
if(VANTOR_BUILD_GUI)
    install(FILES ${PROJECT_SOURCE_DIR}/data/package/copyright ${CMAKE_BINARY_DIR}/package/changelog
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantor COMPONENT gui)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantor)
set(CPACK_PACKAGE_VENDOR "Vantor contributors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VANTOR_PACKAGE_MAINTAINER})
# The first line of each component's description is its summary (CPack adds none when no
# package-wide summary is set).
# Wrapped by hand: CPack copies the lines as they stand into the control file.
string(JOIN "\n" CPACK_COMPONENT_CLI_DESCRIPTION
    "destroy files, folders and disks beyond recovery (command line)"
    "vantor-cli overwrites every byte of a file in place with the chosen method"
    "(zeros, ones, pseudorandom data, RCMP, US DoD 5220.22-M or Gutmann), renames"
    "it to meaningless names, resets its times, cuts it to zero length and deletes"
    "it; folders are erased whole, deepest first. It also wipes the free space of"
    "a file system and erases whole block devices, and writes an erasure record"
    "as JSON and PDF, with a checksum that it can check again."
    ""
    "This package holds the command line, its man page and bash completion, and"
    "needs no graphical libraries: it suits servers and rescue systems.")
string(JOIN "\n" CPACK_COMPONENT_GUI_DESCRIPTION
    "destroy files and folders beyond recovery (Qt window)"
    "Vantor overwrites every byte of a file in place with the chosen method,"
    "renames it to meaningless names, resets its times, cuts it to zero length and"
    "deletes it. Given a folder, it does the same to every file inside and removes"
    "the emptied folders, deepest first."
    ""
    "The package holds the Qt window with its menu entry, icons and AppStream"
    "metadata, its man page, and the Shred with Vantor actions for the context"
    "menus of Dolphin, Nemo, Caja and Nautilus (through python3-nautilus), with a"
    "script for Nautilus and a custom action for Thunar that each user adds.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Debian compresses man pages and changelogs; the install rules keep them plain so that a
# `cmake --install` elsewhere needs no gzip step of its own.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/VantorPackageStage.cmake)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(VANTOR_BUILD_GUI)
    list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE vantor)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME vantor-cli)
# Found by fontconfig at run time, so the library scan cannot see it: the font of the PDF record.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "fonts-dejavu-core")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME vantor)
# The window runs the erase through the same engine as the command line and is released with it.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_GUI_DEPENDS cli)
# Loaded at run time, so the library scan cannot see it: Qt's platform plug-ins.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The loader that lets Nautilus show the context-menu item without a per-user script.
set(CPACK_DEBIAN_GUI_PACKAGE_SUGGESTS python3-nautilus)
# Qt's own buttons and file dialogs in the reader's language; Vantor's texts are in the program.
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS qt6-translations-l10n)

include(CPack)
