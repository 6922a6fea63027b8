# What `cmake --install` puts where (folders from ZorInstallDirs; lib is lib/<multiarch> on a
# multiarch system), and the install component of each, which is the package it goes to:
#   lib/libpax.so.0 … libzorshare.so.0          pax, ulm, vel, zorshare: the host libraries
#   lib/zortriggers/plugins/libzortriggers.so   plugin: the plug-in, for hosts to dlopen
#   share/doc/zortriggers/                      plugin: the documentation
#   include/{pax,ulm,vel,zorshare,zortriggers}/ dev: the public headers and the entry points
#   lib/libpax.so … libzorshare.so              dev: the links to build against
#   lib/cmake/ZorTriggers/, lib/pkgconfig/      dev: find_package(ZorTriggers) and zortriggers.pc
#   bin/zorhost, share/man/man1/zorhost.1.gz    zorhost: the host runner and its manual page
#   share/zorhost/examples/                     zorhost: the demo's sample
include(CMakePackageConfigHelpers)

# The host libraries carry the project's version; the major number is their ABI (0: no promise
# yet between releases). Installed side by side, each finds the others through its run path.
set(ZOR_HOST_LIBRARIES pax ulm vel zorshare)
set_target_properties(${ZOR_HOST_LIBRARIES} PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  INSTALL_RPATH "$ORIGIN")
set_target_properties(zortriggers PROPERTIES INSTALL_RPATH "$ORIGIN/${ZOR_LIBDIR_FROM_PLUGINDIR}")

# A library's component holds the library and its soname link; the .so link, which only building
# against it needs, goes with the headers.
foreach(library IN LISTS ZOR_HOST_LIBRARIES)
  install(TARGETS ${library} EXPORT ZorTriggersTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${library} NAMELINK_COMPONENT dev)
  # Only the public include/ trees: the libraries' src/ headers are their own business.
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/host/${library}/include/${library}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev FILES_MATCHING PATTERN "*.h")
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/framework/ZorEntryPoints.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zortriggers COMPONENT dev)

install(TARGETS zortriggers LIBRARY DESTINATION ${ZOR_INSTALL_PLUGINDIR} COMPONENT plugin)
file(GLOB ZOR_DOCS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${ZOR_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT plugin)

install(TARGETS zorhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT zorhost)
# `zorhost demo` looks for its sample in ../share/zorhost/examples beside the program.
install(FILES ${CMAKE_SOURCE_DIR}/examples/sample-project.json
              ${CMAKE_SOURCE_DIR}/examples/sample-edits.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zorhost/examples COMPONENT zorhost)
# The manual page is zorhost's own --help and --version, through help2man, which the build
# needs for it: without help2man there is no manual page to install.
find_program(ZOR_HELP2MAN help2man)
if(ZOR_HELP2MAN)
  set(ZOR_MANPAGE ${CMAKE_BINARY_DIR}/man/zorhost.1)
  add_custom_command(
    OUTPUT ${ZOR_MANPAGE}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${ZOR_HELP2MAN} --no-info --section=1 --source=zortriggers
            "--name=host runner of the zortriggers trigger plug-in"
            --include=${CMAKE_SOURCE_DIR}/tools/zorhost/zorhost.h2m --output=${ZOR_MANPAGE}
            $<TARGET_FILE:zorhost>
    COMMAND gzip -9nf ${ZOR_MANPAGE}
    DEPENDS zorhost ${CMAKE_SOURCE_DIR}/tools/zorhost/zorhost.h2m
    COMMENT "Writing zorhost's manual page with help2man"
    VERBATIM)
  add_custom_target(zorhost_manpage ALL DEPENDS ${ZOR_MANPAGE}.gz)
  install(FILES ${ZOR_MANPAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT zorhost)
else()
  message(STATUS "help2man not found: zorhost's manual page is not built")
endif()

# find_package(ZorTriggers): imported targets ZorTriggers::pax, ::ulm, ::vel, ::zorshare and
# ::plugin, and the variable ZorTriggers_PLUGIN.
install(EXPORT ZorTriggersTargets NAMESPACE ZorTriggers:: DESTINATION ${ZOR_INSTALL_CMAKEDIR}
        COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZorTriggersConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/ZorTriggersConfig.cmake
  INSTALL_DESTINATION ${ZOR_INSTALL_CMAKEDIR}
  PATH_VARS ZOR_INSTALL_PLUGINDIR)
# Before 1.0 a minor release may change the libraries' interfaces.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/ZorTriggersConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/ZorTriggersConfig.cmake
              ${CMAKE_BINARY_DIR}/cmake/ZorTriggersConfigVersion.cmake
        DESTINATION ${ZOR_INSTALL_CMAKEDIR} COMPONENT dev)

# zortriggers.pc names the prefix that the install really uses (`cmake --install --prefix`, or
# the packaging prefix of cpack), so it is written at install time.
set(ZOR_PC_PREFIX "@ZOR_PC_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zortriggers.pc.in ${CMAKE_BINARY_DIR}/cmake/zortriggers.pc.in
               @ONLY)
install(CODE "
  set(ZOR_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_BINARY_DIR}/cmake/zortriggers.pc.in\"
                 \"${CMAKE_BINARY_DIR}/cmake/zortriggers.pc\" @ONLY)"
  COMPONENT dev)
install(FILES ${CMAKE_BINARY_DIR}/cmake/zortriggers.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
