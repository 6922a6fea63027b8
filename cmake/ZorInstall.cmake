# What `cmake --install` puts where (folders from ZorInstallDirs):
#   bin/zorhost                                 the host runner
#   lib/libpax.so.0 … libzorshare.so.0          the host libraries (with their .so links)
#   lib/zortriggers/plugins/libzortriggers.so   the plug-in, for hosts to dlopen
#   include/{pax,ulm,vel,zorshare}/             the host libraries' public headers
#   include/zortriggers/ZorEntryPoints.h        the plug-in's entry points and their signatures
#   lib/cmake/ZorTriggers/, lib/pkgconfig/      find_package(ZorTriggers) and zortriggers.pc
#   share/zorhost/examples/, share/doc/zortriggers/   the demo's sample and the documentation
include(CMakePackageConfigHelpers)

# The host libraries carry the project's version; the major number is their ABI (0: no promise
# yet between releases). Installed side by side, each finds the others through its run path.
set(ZOR_HOST_LIBRARIES pax ulm vel zorshare)
set_target_properties(${ZOR_HOST_LIBRARIES} PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  INSTALL_RPATH "$ORIGIN")
set_target_properties(zortriggers PROPERTIES INSTALL_RPATH "$ORIGIN/${ZOR_LIBDIR_FROM_PLUGINDIR}")

install(TARGETS ${ZOR_HOST_LIBRARIES} EXPORT ZorTriggersTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# Only the public include/ trees: the libraries' src/ headers are their own business.
foreach(library IN LISTS ZOR_HOST_LIBRARIES)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/host/${library}/include/${library}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/framework/ZorEntryPoints.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zortriggers)

install(TARGETS zortriggers LIBRARY DESTINATION ${ZOR_INSTALL_PLUGINDIR})
install(TARGETS zorhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# `zorhost demo` looks for its sample in ../share/zorhost/examples beside the program.
install(FILES ${CMAKE_SOURCE_DIR}/examples/sample-project.json
              ${CMAKE_SOURCE_DIR}/examples/sample-edits.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zorhost/examples)
file(GLOB ZOR_DOCS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${ZOR_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# find_package(ZorTriggers): imported targets ZorTriggers::pax, ::ulm, ::vel, ::zorshare and
# ::plugin, and the variable ZorTriggers_PLUGIN.
install(EXPORT ZorTriggersTargets NAMESPACE ZorTriggers:: DESTINATION ${ZOR_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZorTriggersConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/ZorTriggersConfig.cmake
  INSTALL_DESTINATION ${ZOR_INSTALL_CMAKEDIR}
  PATH_VARS ZOR_INSTALL_PLUGINDIR)
# Before 1.0 a minor release may change the libraries' interfaces.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/ZorTriggersConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/ZorTriggersConfig.cmake
              ${CMAKE_BINARY_DIR}/cmake/ZorTriggersConfigVersion.cmake
        DESTINATION ${ZOR_INSTALL_CMAKEDIR})

# zortriggers.pc names the prefix that the install really uses (`cmake --install --prefix`, or
# the packaging prefix of cpack), so it is written at install time.
set(ZOR_PC_PREFIX "@ZOR_PC_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zortriggers.pc.in ${CMAKE_BINARY_DIR}/cmake/zortriggers.pc.in
               @ONLY)
install(CODE "
  set(ZOR_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_BINARY_DIR}/cmake/zortriggers.pc.in\"
                 \"${CMAKE_BINARY_DIR}/cmake/zortriggers.pc\" @ONLY)")
install(FILES ${CMAKE_BINARY_DIR}/cmake/zortriggers.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
