# Release archives made by CPack from the install rules:
#   cmake --build --preset mingw --target package  ->  kolvanelz-<version>-win64.zip
#   cmake --build <native build> --target package  ->  kolvanelz-<version>-<system>-<cpu>.tar.gz
# Each holds what `cmake --install` puts into a prefix, in one top folder:
# the library (DLL and import library, or shared and static libraries), the
# programs, the headers, the CMake and pkg-config package files, README.md
# and LICENSE. Nothing of the tests.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(kolvanelz_package_system win64)
  else()
    set(kolvanelz_package_system win32)
  endif()
else()
  set(CPACK_GENERATOR TGZ)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" kolvanelz_package_system)
endif()

set(CPACK_PACKAGE_NAME kolvanelz)
set(CPACK_PACKAGE_VENDOR "the Kolvane LZ developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME kolvanelz-${PROJECT_VERSION}-${kolvanelz_package_system})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
