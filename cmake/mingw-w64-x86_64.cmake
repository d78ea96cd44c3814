# Cross-compiling for 64-bit Windows (cmake/MingwToolchain.cmake).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VYR_MINGW_HOST x86_64-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake")
