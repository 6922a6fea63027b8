# `cpack -G DEB` in the build folder: one Debian package of everything that `cmake --install`
# puts in place, under /usr. Its dependencies (Qt 5 Core, the C++ runtime, the C library) come
# from dpkg-shlibdeps (package dpkg-dev, with `file`), which reads what the binaries need.
set(CPACK_PACKAGE_NAME zortriggers)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "zortriggers developers")
set(CPACK_PACKAGE_CONTACT "zortriggers developers <zortriggers@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Trigger plug-in for a construction cost-pricing application, with its host libraries")
set(CPACK_PACKAGE_DESCRIPTION
    "The plug-in keeps an open project's data consistent while the user edits it. The package \
holds the plug-in, the four host libraries with their headers, the CMake package and \
pkg-config file to build a host against them, and the host runner zorhost.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Building a host against the package (find_package, pkg-config) needs Qt's own development files.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qtbase5-dev, g++, cmake | pkgconf")
# Debug information stays in the build; the package ships stripped binaries.
set(CPACK_STRIP_FILES ON)
include(CPack)
