# `cpack -G DEB` in the build folder: the Debian packages of what `cmake --install` puts in
# place, under /usr, one per install component, split as Debian splits a C++ library:
#   libpax0 libulm0 libvel0 libzorshare0  a runtime package per host library, named after its
#                                         soname, with its shlibs and the ldconfig trigger
#   zortriggers                           the plug-in (no soname: hosts dlopen it) and the docs
#   zortriggers-dev                       headers, .so links, the CMake package, zortriggers.pc
#   zorhost                               the host runner, its manual page, the demo's sample
# A package per library rather than one of all four: the layering pax ← ulm ← vel ← zorshare
# becomes the packages' dependencies, a host of the platform alone installs no common core, and
# every package name matches its soname, with no lintian override to explain one that does not.
#
# Each package's Depends come from dpkg-shlibdeps (package dpkg-dev) over the built files it
# ships, which cpack runs before it packs (ZorPackageDepends.cmake.in). CPack's own scan stays
# off: it would also write maintainer scripts that call ldconfig, which the trigger does instead.
set(ZOR_PACKAGE_MAINTAINER "zortriggers developers <developers@zortriggers.org>"
    CACHE STRING "The Maintainer of the Debian packages: the project's address, not a person's")

set(CPACK_PACKAGE_NAME zortriggers)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "zortriggers developers")
set(CPACK_PACKAGE_CONTACT "${ZOR_PACKAGE_MAINTAINER}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${ZOR_HOST_LIBRARIES} plugin dev zorhost)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Debug information stays in the build; the packages ship stripped binaries.
set(CPACK_STRIP_FILES ON)

set(ZOR_DEB_DIR ${CMAKE_BINARY_DIR}/cmake/debian)
# The first version whose libraries may have another interface (the next minor release before
# 1.0, the next major one after): a binary built against this release needs one below it.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  math(EXPR ZOR_NEXT_MINOR "${PROJECT_VERSION_MINOR} + 1")
  set(ZOR_ABI_BOUND "0.${ZOR_NEXT_MINOR}~")
else()
  math(EXPR ZOR_NEXT_MAJOR "${PROJECT_VERSION_MAJOR} + 1")
  set(ZOR_ABI_BOUND "${ZOR_NEXT_MAJOR}~")
endif()

# The files of Debian's own that every package carries in /usr/share/doc/PACKAGE. The changelog
# has an entry per released version, by hand; only the maintainer is filled in.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${ZOR_DEB_DIR}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${ZOR_DEB_DIR}/changelog @ONLY)
execute_process(COMMAND gzip -9nc ${ZOR_DEB_DIR}/changelog
                OUTPUT_FILE ${ZOR_DEB_DIR}/changelog.gz RESULT_VARIABLE ZOR_GZIP_RESULT)
if(NOT ZOR_GZIP_RESULT EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${ZOR_DEB_DIR}/changelog")
endif()

# zor_deb_package(COMPONENT PACKAGE SECTION DESCRIPTION [COMPONENT...]): the Debian package of an
# install component. DESCRIPTION is the summary line and the text below it; the trailing
# components are the packages it depends on at this very version, beyond what dpkg-shlibdeps
# finds. Its copyright and changelog are not part of a plain `cmake --install`, only of the
# component's own (EXCLUDE_FROM_ALL), which is how cpack installs.
macro(zor_deb_package component package section description)
  string(TOUPPER ${component} ZOR_UPPER)
  set(CPACK_DEBIAN_${ZOR_UPPER}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${ZOR_UPPER}_PACKAGE_SECTION ${section})
  set(CPACK_DEBIAN_${ZOR_UPPER}_DESCRIPTION "${description}")
  set(CPACK_COMPONENT_${ZOR_UPPER}_DEPENDS ${ARGN})
  install(FILES ${ZOR_DEB_DIR}/copyright ${ZOR_DEB_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endmacro()

# zor_deb_library(LIBRARY DESCRIPTION): a host library's package, named after its soname, with its
# shlibs (which tell dpkg-shlibdeps of every binary built against it which package to depend on,
# within the versions of one interface) and the trigger that runs ldconfig once dpkg is done.
set(ZOR_DEB_SHLIBS "")
macro(zor_deb_library library description)
  set(ZOR_PACKAGE lib${library}${PROJECT_VERSION_MAJOR})
  set(ZOR_SHLIBS "lib${library} ${PROJECT_VERSION_MAJOR} ${ZOR_PACKAGE} (>= ${PROJECT_VERSION}), \
${ZOR_PACKAGE} (<< ${ZOR_ABI_BOUND})")
  string(APPEND ZOR_DEB_SHLIBS "${ZOR_SHLIBS}\n")
  file(WRITE ${ZOR_DEB_DIR}/${ZOR_PACKAGE}/shlibs "${ZOR_SHLIBS}\n")
  file(WRITE ${ZOR_DEB_DIR}/${ZOR_PACKAGE}/triggers "activate-noawait ldconfig\n")
  zor_deb_package(${library} ${ZOR_PACKAGE} libs "${description}

This package holds the shared library lib${library}.so.${PROJECT_VERSION_MAJOR}.")
  set(CPACK_DEBIAN_${ZOR_UPPER}_PACKAGE_CONTROL_EXTRA
      "${ZOR_DEB_DIR}/${ZOR_PACKAGE}/shlibs;${ZOR_DEB_DIR}/${ZOR_PACKAGE}/triggers")
endmacro()

zor_deb_library(pax "zortriggers host libraries: utility library
pax holds what the host libraries of the zortriggers trigger plug-in
share: PaxException, which each of them throws, the non-counting
interface object, and text and number helpers.")
zor_deb_library(ulm "zortriggers host libraries: expression engine
ulm parses and evaluates the expressions of a construction cost-pricing
project (quantities, rates, fees), with rounding half away from zero
(FRound) and amounts in Chinese capital-figure words (RMBNum).")
zor_deb_library(vel "zortriggers host libraries: in-memory data platform with events
vel holds a project's models: databases of tables of typed records, with
events before and after updates and inserts, after deletes and before
moves, bindings of handlers to those events, updates, transactions, the
journal and the observer. The trigger plug-in keeps its rules through
these events.")
zor_deb_library(zorshare "zortriggers host libraries: common-core routines
zorshare holds the common core of the trigger plug-in: the names of the
tables and fields, the binding utility every trigger binds through, the
project settings and the business routines the triggers share.")

zor_deb_package(plugin zortriggers libs "trigger plug-in for a construction cost-pricing application
The plug-in keeps an open project's data consistent while the user edits
it: bill items, measure items, norm items, resources, the bid structure,
fees and summaries. A host application loads it with dlopen from
/usr/lib/<multiarch>/zortriggers/plugins/ and attaches it to its models.

This package holds the plug-in and its documentation.")
zor_deb_package(dev zortriggers-dev libdevel "development files for hosts of the zortriggers trigger plug-in
The files to build a host application of the trigger plug-in against the
host libraries pax, ulm, vel and zorshare: their headers, the plug-in's
entry points, the links to link against, the CMake package
(find_package(ZorTriggers)) and the pkg-config file zortriggers.pc."
  ${ZOR_HOST_LIBRARIES} plugin)
# The headers include Qt's; the CMake package finds Qt5 Core.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "qtbase5-dev")
zor_deb_package(zorhost zorhost devel "host runner of the zortriggers trigger plug-in
zorhost opens a project model from a file, loads the trigger plug-in the
way a host application does, replays a script of user edits and shows
what the rules did: as a trace, a picture of the cascade, the reason for a
field's value or a check of the derived data. It also opens a project in
an interactive shell.

This package holds the program, its manual page and the sample project of
zorhost demo."
  plugin)

# cpack reads ZorPackageDepends.cmake before it packs: the built files of each package, known
# only once the targets are generated, go into it here.
set(ZOR_DEB_BINARIES_PAX "$<TARGET_FILE:pax>")
set(ZOR_DEB_BINARIES_ULM "$<TARGET_FILE:ulm>")
set(ZOR_DEB_BINARIES_VEL "$<TARGET_FILE:vel>")
set(ZOR_DEB_BINARIES_ZORSHARE "$<TARGET_FILE:zorshare>")
set(ZOR_DEB_BINARIES_PLUGIN "$<TARGET_FILE:zortriggers>")
set(ZOR_DEB_BINARIES_ZORHOST "$<TARGET_FILE:zorhost>")
configure_file(${CMAKE_CURRENT_LIST_DIR}/ZorPackageDepends.cmake.in
               ${ZOR_DEB_DIR}/ZorPackageDepends.cmake.in @ONLY)
file(GENERATE OUTPUT ${ZOR_DEB_DIR}/ZorPackageDepends.cmake
     INPUT ${ZOR_DEB_DIR}/ZorPackageDepends.cmake.in)
set(CPACK_PROJECT_CONFIG_FILE ${ZOR_DEB_DIR}/ZorPackageDepends.cmake)
include(CPack)
