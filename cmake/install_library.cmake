# Install rules of the codec library (included from codec/CMakeLists.txt):
# the libraries, both public headers, the CMake package (kolvanelzConfig.cmake
# with its version file and the targets kolvanelz::kolvanelz and
# kolvanelz::kolvanelz_static), the pkg-config files kolvanelz.pc (the shared
# library) and kolvanelz-static.pc, and the licence. The ROM-editing library
# and its header join the same export set from rom/CMakeLists.txt.
#
# Every file finds the others relative to itself, so an installed tree (or an
# unpacked release archive) may be moved anywhere.
include(CMakePackageConfigHelpers)

set(kolvanelz_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kolvanelz)
set(kolvanelz_pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS ${kolvanelz_installed_targets} EXPORT kolvanelzTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${kolvanelz_public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT kolvanelzTargets NAMESPACE kolvanelz:: DESTINATION ${kolvanelz_cmake_dir})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kolvanelzConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/kolvanelzConfig.cmake
  INSTALL_DESTINATION ${kolvanelz_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/kolvanelzConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
# The generated version file, with a first line that names the licence.
file(READ ${CMAKE_CURRENT_BINARY_DIR}/kolvanelzConfigVersion.cmake kolvanelz_version_file)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/kolvanelzConfigVersion.cmake
  "# Kolvane LZ ${PROJECT_VERSION}; licence: MIT (the LICENSE file beside README.md)\n${kolvanelz_version_file}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kolvanelzConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/kolvanelzConfigVersion.cmake
  DESTINATION ${kolvanelz_cmake_dir})

# pkg-config: ${pcfiledir} makes the files relocatable.
file(RELATIVE_PATH KOLVANELZ_PC_TO_PREFIX "/${kolvanelz_pkgconfig_dir}" "/")
string(REGEX REPLACE "/$" "" KOLVANELZ_PC_TO_PREFIX "${KOLVANELZ_PC_TO_PREFIX}")
function(kolvanelz_pkg_config_file name libs cflags)
  set(KOLVANELZ_PC_LIBS "${libs}")
  set(KOLVANELZ_PC_CFLAGS "${cflags}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/kolvanelz.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${name} @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name} DESTINATION ${kolvanelz_pkgconfig_dir})
endfunction()

if(KOLVANELZ_BUILD_STATIC)
  # The archive by its path (a plain -lkolvanelz would pick the shared
  # library), then the C++ runtime that a C program's link lacks.
  get_target_property(kolvanelz_static_name kolvanelz_static OUTPUT_NAME)
  if(NOT kolvanelz_static_name)
    set(kolvanelz_static_name kolvanelz_static)
  endif()
  # (kolvanelz_cxx_runtime: see codec/CMakeLists.txt.)
  list(TRANSFORM kolvanelz_cxx_runtime PREPEND "-l" OUTPUT_VARIABLE kolvanelz_pc_runtime)
  list(JOIN kolvanelz_pc_runtime " " kolvanelz_pc_runtime)
  set(kolvanelz_static_libs
    "\${libdir}/${CMAKE_STATIC_LIBRARY_PREFIX}${kolvanelz_static_name}${CMAKE_STATIC_LIBRARY_SUFFIX} ${kolvanelz_pc_runtime}")
  kolvanelz_pkg_config_file(kolvanelz-static.pc "${kolvanelz_static_libs}" " -DKOLVANELZ_STATIC")
endif()
if(KOLVANELZ_BUILD_SHARED)
  set(kolvanelz_shared_libs "-L\${libdir} -lkolvanelz")
  if(KOLVANELZ_PKG_CONFIG_RPATH AND NOT WIN32)
    # A program linked through pkg-config finds the library where the .pc
    # file says it is, with no LD_LIBRARY_PATH or ldconfig.
    string(PREPEND kolvanelz_shared_libs "-Wl,-rpath,\${libdir} ")
  endif()
  kolvanelz_pkg_config_file(kolvanelz.pc "${kolvanelz_shared_libs}" "")
else()
  # kolvanelz.pc is then the static library, as kolvanelz::kolvanelz is.
  kolvanelz_pkg_config_file(kolvanelz.pc "${kolvanelz_static_libs}" " -DKOLVANELZ_STATIC")
endif()

# The licence, beside the README.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${KOLVANELZ_INSTALL_DOCDIR})
