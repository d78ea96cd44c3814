# What both mingw-w64 toolchain files share; they set VYR_MINGW_HOST and
# CMAKE_SYSTEM_PROCESSOR first. Cross-compiling for Windows with mingw-w64
# (posix thread model, so that std::thread works), linked statically so that
# the programs need no runtime DLLs, the tests run through Wine. The libraries
# Debian does not package for mingw come from VYR_WINDOWS_DEPS, the prefixes
# that `scripts/build-deps.sh windows` (or `windows32`) prints (";"-separated).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${VYR_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VYR_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${VYR_MINGW_HOST}-windres)

# Trial compiles run in their own project: hand the prefixes on to them.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VYR_WINDOWS_DEPS)
if(NOT VYR_WINDOWS_DEPS AND DEFINED ENV{VYR_WINDOWS_DEPS})
  set(VYR_WINDOWS_DEPS "$ENV{VYR_WINDOWS_DEPS}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${VYR_MINGW_HOST} ${VYR_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(VYR_WINDOWS_DEPS)
  set(vyr_pkg_config_path "")
  foreach(vyr_prefix IN LISTS VYR_WINDOWS_DEPS)
    list(APPEND vyr_pkg_config_path "${vyr_prefix}/lib/pkgconfig" "${vyr_prefix}/share/pkgconfig")
  endforeach()
  string(REPLACE ";" ":" vyr_pkg_config_path "${vyr_pkg_config_path}")
  set(ENV{PKG_CONFIG_LIBDIR} "${vyr_pkg_config_path}")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
