# Debian's build flags on the Linux builds whose programs are packaged (the
# build of scripts/build.sh that package-deb.sh packs, and that the tests
# run): what dpkg-buildflags gives with every hardening feature on (fortify,
# stack protector, format checks, full RELRO and bind-now; the compiler builds
# position-independent programs by default). The optimisation and debug
# levels stay the build type's. Not for Debug, sanitizer or fuzz builds,
# where fortify has nothing to check or gets in the way.
option(VYR_DEBIAN_BUILD_FLAGS "Build with Debian's hardening flags (dpkg-buildflags)" ON)
if(NOT VYR_DEBIAN_BUILD_FLAGS OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR VYR_SANITIZE OR VYR_FUZZ
   OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  return()
endif()
find_program(DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS_PROGRAM)
  message(STATUS "dpkg-buildflags not found: built without Debian's hardening flags")
  return()
endif()

# One of dpkg-buildflags' variables as a list, without -O and -g options.
function(vyr_debian_flags output variable)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            "${DPKG_BUILDFLAGS_PROGRAM}" --get ${variable}
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O.*|g)$")
  set(${output} ${flags} PARENT_SCOPE)
endfunction()

vyr_debian_flags(VYR_DEBIAN_CPPFLAGS CPPFLAGS)
add_compile_options(${VYR_DEBIAN_CPPFLAGS})
foreach(language C CXX)
  vyr_debian_flags(flags ${language}FLAGS)
  list(TRANSFORM flags PREPEND "$<$<COMPILE_LANGUAGE:${language}>:")
  list(TRANSFORM flags APPEND ">")
  add_compile_options(${flags})
endforeach()
vyr_debian_flags(VYR_DEBIAN_LDFLAGS LDFLAGS)
add_link_options(${VYR_DEBIAN_LDFLAGS})
