# Cross-build for 64-bit Windows with mingw-w64 (Debian: g++-mingw-w64-x86-64-posix,
# mingw-w64-tools, binutils-mingw-w64-x86-64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KOLVANELZ_MINGW_TRIPLE x86_64-w64-mingw32)

# The posix thread model's compilers, as the Debian package installs them.
find_program(CMAKE_C_COMPILER NAMES ${KOLVANELZ_MINGW_TRIPLE}-gcc-posix ${KOLVANELZ_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KOLVANELZ_MINGW_TRIPLE}-g++-posix ${KOLVANELZ_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KOLVANELZ_MINGW_TRIPLE}-windres REQUIRED)

# Headers and libraries from the target's sysroot (beside the compiler's
# folder) only; programs from the host.
get_filename_component(kolvanelz_mingw_bin "${CMAKE_CXX_COMPILER}" DIRECTORY)
get_filename_component(kolvanelz_mingw_root "${kolvanelz_mingw_bin}/../${KOLVANELZ_MINGW_TRIPLE}" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH "${kolvanelz_mingw_root}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

