# Where `cmake --install` puts things (GNUInstallDirs), and the relative paths between those
# folders that the installed programs and libraries find each other by. Relative paths keep the
# installed tree relocatable: a package unpacked under any root runs.
#
# On a multiarch system libraries go to lib/<multiarch> whatever the prefix, as Debian's own
# packages build them: GNUInstallDirs alone chooses that only for the prefix /usr, and the Debian
# packages of `cpack` take their folders from the build, whichever prefix it was configured for.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}"
      CACHE PATH "Object code libraries (lib/${CMAKE_LIBRARY_ARCHITECTURE})")
endif()
include(GNUInstallDirs)

# The plug-in is not a library to link: it lives in a folder of its own, which hosts dlopen.
set(ZOR_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/zortriggers/plugins)
set(ZOR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZorTriggers)

function(zor_full_install_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
zor_full_install_dir(ZOR_INSTALL_FULL_PLUGINDIR ${ZOR_INSTALL_PLUGINDIR})

# bin → lib (the runner's run path), bin → the plug-in folder (the runner's lookup), and the
# plug-in folder → lib (the plug-in's run path).
file(RELATIVE_PATH ZOR_LIBDIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH ZOR_PLUGINDIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${ZOR_INSTALL_FULL_PLUGINDIR})
file(RELATIVE_PATH ZOR_LIBDIR_FROM_PLUGINDIR ${ZOR_INSTALL_FULL_PLUGINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
foreach(path ZOR_LIBDIR_FROM_BINDIR ZOR_PLUGINDIR_FROM_BINDIR ZOR_LIBDIR_FROM_PLUGINDIR)
  string(REGEX REPLACE "/$" "" ${path} "${${path}}")
endforeach()
