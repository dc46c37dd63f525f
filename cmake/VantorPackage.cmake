# The Debian package: `cpack -G DEB` in the build folder writes vantor_<version>_<arch>.deb with
# whatever the install() rules of the project put under the prefix, so a program, page or file
# that gains an install rule lands in the package without a change here.
include(GNUInstallDirs)

set(VANTOR_PACKAGE_MAINTAINER "Vantor contributors <vantor@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")
# The date of the changelog entry of this version, as Debian changelogs write it.
set(VANTOR_RELEASE_DATE "Thu, 17 Dec 2026 06:00:00 +0000")

# Debian wants the copyright and a changelog in the package's documentation folder.
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/vantor)
configure_file(${PROJECT_SOURCE_DIR}/data/package/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/data/package/copyright ${CMAKE_BINARY_DIR}/package/changelog
        DESTINATION ${_doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantor)
set(CPACK_PACKAGE_VENDOR "Vantor contributors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VANTOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "destroy files and folders beyond recovery")
# Wrapped by hand: CPack copies the lines as they stand into the control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Vantor overwrites every byte of a file in place with the chosen method (zeros,"
    "ones, pseudorandom data, RCMP, US DoD 5220.22-M or Gutmann), renames it to"
    "meaningless names, resets its times, cuts it to zero length and deletes it."
    "Given a folder, it does the same to every file inside and removes the emptied"
    "folders, deepest first."
    ""
    "The package holds the Qt window with its menu entry, icons and AppStream"
    "metadata, the man pages, and the Shred with Vantor actions for the context"
    "menus of Dolphin, Nemo, Caja and Nautilus (through python3-nautilus), with a"
    "script for Nautilus and a custom action for Thunar that each user adds.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/vantor/vantor")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Debian compresses man pages and changelogs; the install rules keep them plain so that a
# `cmake --install` elsewhere needs no gzip step of its own.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/VantorPackageStage.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the library scan cannot see them: the offscreen platform and a font,
# with which vantor-cli draws a PDF erasure report without a display.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
# The loader that lets Nautilus show the context-menu item without a per-user script.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS python3-nautilus)
# Qt's own buttons and file dialogs in the reader's language; Vantor's texts are in the program.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
