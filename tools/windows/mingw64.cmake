# CMake toolchain for building pelk and its libraries for 64-bit Windows with Debian's MinGW-w64
# cross compilers (the POSIX-threads variant: std::thread and friends work).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=tools/windows/mingw64.cmake -DPELK_WINDOWS_PREFIX=PREFIX ...
#
# PREFIX is the folder tools/windows/build-deps.sh builds the libraries into (it prints it).
# Libraries, headers and CMake packages are looked up only in the MinGW sysroot and PREFIX,
# never on the build machine; programs (moc, pkg-config, ...) only on the build machine.
# Needs Debian's gcc/g++-mingw-w64-x86-64-posix and, for Qt, qt6-base-dev(-tools) 6.4.2
# (PELK_WINDOWS_PACKAGES in tools/packages.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PELK_MINGW_TRIPLE}-windres)

# The prefix is given once on the command line; try_compile projects re-read this file and get
# it passed on.
if(NOT PELK_WINDOWS_PREFIX AND DEFINED ENV{PELK_WINDOWS_PREFIX})
  set(PELK_WINDOWS_PREFIX "$ENV{PELK_WINDOWS_PREFIX}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELK_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${PELK_MINGW_TRIPLE} ${PELK_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's tools (moc, rcc, uic) are the build machine's own, of the same version as the Windows Qt.
if(NOT DEFINED QT_HOST_PATH)
  set(QT_HOST_PATH /usr)
endif()
if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR)
  execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
    OUTPUT_VARIABLE _pelk_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${_pelk_multiarch}/cmake)
endif()

# pkg-config is the build machine's: let it see only the prefix's .pc files.
if(PELK_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${PELK_WINDOWS_PREFIX}/lib/pkgconfig:${PELK_WINDOWS_PREFIX}/share/pkgconfig")
else()
  set(ENV{PKG_CONFIG_LIBDIR} "")
endif()
unset(ENV{PKG_CONFIG_PATH})
