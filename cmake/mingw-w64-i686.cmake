# Cross-compiling for 32-bit Windows (cmake/MingwToolchain.cmake); the tests
# need a 32-bit Wine prefix (WINEARCH=win32).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VYR_MINGW_HOST i686-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake")
