# The Debian package of the installed program: `cpack -G DEB` in a build
# folder configured with -DKESTRUNE_PACKAGED=ON -DCMAKE_INSTALL_PREFIX=/usr
# (scripts/package.sh does both).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VENDOR "Kestrune")
set(CPACK_PACKAGE_CONTACT "Kestrune <support@kestrune.app>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kestrune.app")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop organiser with workspaces, fences and virtual folders")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Kestrune replaces the visible desktop with a full-screen canvas that shows\n"
  "the items of the active workspace (files, folders, applications, web links\n"
  "and virtual folders) as icons or translucent fences over that workspace's\n"
  "wallpaper. A floating dock switches workspaces, and every item keeps\n"
  "pointing at its target when the target is moved or renamed.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The libraries the program links, with the versions they need, come from
# dpkg-shlibdeps. What it opens or starts by itself is declared: libcurl
# (opened while a request runs; the request options it sets need 7.87), the
# picture-format plugins beyond Qt's own
# (WebP, TIFF), xdg-open for opening items, gio for desktop entries and
# gsettings for the system wallpaper and icon theme, and the MIME database
# for type icons.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libcurl4 (>= 7.87), qt6-image-formats-plugins, xdg-utils, libglib2.0-bin, shared-mime-info")
# Icons for items whose theme has none, the colour emoji of the menus, and
# fonts for the Chinese and Hindi texts (Debian's default fonts have no
# CJK or Devanagari glyphs).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "adwaita-icon-theme, hicolor-icon-theme, fonts-noto-color-emoji, fonts-noto-cjk, fonts-noto-core")

include(CPack)
