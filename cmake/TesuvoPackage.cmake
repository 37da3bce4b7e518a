# The Debian package: `cpack -G DEB` in a build tree (scripts/package.sh does it). Shared
# libraries the programs link are found by dpkg-shlibdeps; the ones loaded at run time (libmpv,
# Ghostscript, C/Migemo, the gdk-pixbuf loaders, the Wayland platform plug-in) are named here.
set(CPACK_PACKAGE_NAME tesuvo)
set(CPACK_PACKAGE_VENDOR "The Tesuvo developers")
# The maintainer the package names; a release build sets the real address.
set(TESUVO_PACKAGE_MAINTAINER "The Tesuvo developers <maintainers@tesuvo.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${TESUVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hardware-accelerated image viewer")
set(CPACK_PACKAGE_DESCRIPTION
    "Tesuvo opens an image, a folder, a ZIP/CBZ or other archive, a PDF or\n\
PostScript document, or a library file, and shows one image or two side by\n\
side in a 3D scene drawn with OpenGL. It runs slideshows with animated\n\
transitions, plays movies and animated GIFs, keeps a thumbnail database and\n\
binds every key, mouse button, wheel step and gesture to editable command\n\
lists.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# FFmpeg's major versions are those of Debian 12, which libmpv2 there is built against.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libmpv2, libavformat59, libavcodec59, libswscale6, libavutil57, libgs10, libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libgl1-mesa-dri, qt6-wayland, webp-pixbuf-loader, libavif-gdk-pixbuf, heif-gdk-pixbuf, librsvg2-common, \
libwmf0.2-7-gtk, libmigemo1, cmigemo-common, fonts-ipafont-gothic")
set(CPACK_GENERATOR DEB)
include(CPack)
