# Cross build for Windows with Debian's mingw-w64, shared by the toolchain
# file of each processor, which sets CMAKE_SYSTEM_PROCESSOR as the compiler
# names it (CMakeLists.txt matches it) and then includes this file. The
# compilers are named with their -win32 suffix so that an installed
# posix-threads variant is never picked instead.
set(CMAKE_SYSTEM_NAME Windows)

set(FONSUB_MINGW_PREFIX ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${FONSUB_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${FONSUB_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${FONSUB_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FONSUB_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
