# The Windows resources of the installed programs: version information (file
# and product version from the project's VERSION, company and product "Vyr"),
# the application manifest, and for the programs with windows the icon, made
# from packaging/vyr.svg at build time by ImageMagick; and the copy of each
# program that the installer takes: stripped, its debug information kept
# beside the built program (<program>.exe.debug, found through a debug link).

enable_language(RC)

# The four numbers of the version information: major, minor, patch, 0.
set(VYR_RC_VERSION_NUMBERS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
if(PROJECT_VERSION_PATCH)
  set(VYR_RC_VERSION_NUMBERS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
endif()

find_program(VYR_CONVERT_PROGRAM convert)
set(VYR_ICON "${CMAKE_BINARY_DIR}/resources/vyr.ico")
if(VYR_CONVERT_PROGRAM)
  add_custom_command(OUTPUT "${VYR_ICON}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/resources"
    COMMAND "${VYR_CONVERT_PROGRAM}" -background none -density 384
            "${CMAKE_SOURCE_DIR}/packaging/vyr.svg" -define icon:auto-resize=256,48,32,16
            "${VYR_ICON}"
    DEPENDS "${CMAKE_SOURCE_DIR}/packaging/vyr.svg"
    COMMENT "Making the programs' icon from packaging/vyr.svg"
    VERBATIM)
  add_custom_target(vyr_icon DEPENDS "${VYR_ICON}")
else()
  message(STATUS "ImageMagick's convert not found: the programs get no icon (scripts/setup.sh windows installs it)")
endif()

# vyr_windows_resources(TARGET DESCRIPTION <text> MANIFEST <file> [ICON])
# Adds the version information, the manifest and, with ICON, the icon to the
# program TARGET.
function(vyr_windows_resources target)
  cmake_parse_arguments(ARG "ICON" "DESCRIPTION;MANIFEST" "" ${ARGN})
  set(VYR_RC_NAME "${target}")
  set(VYR_RC_DESCRIPTION "${ARG_DESCRIPTION}")
  set(VYR_RC_MANIFEST "${ARG_MANIFEST}")
  set(VYR_RC_ICON "")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
  if(ARG_ICON AND TARGET vyr_icon)
    set(VYR_RC_ICON "1 ICON \"${VYR_ICON}\"")
    add_dependencies(${target} vyr_icon)
    set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${VYR_ICON}")
  endif()
  configure_file("${CMAKE_SOURCE_DIR}/cmake/WindowsResources.rc.in" "${rc}" @ONLY)
  set_property(SOURCE "${rc}" APPEND PROPERTY OBJECT_DEPENDS "${ARG_MANIFEST}")
  target_sources(${target} PRIVATE "${rc}")
endfunction()

# vyr_installed_copy(TARGET): after each link, bin/<program>.exe.debug holds
# the program's debug information and installed/<program>.exe the program
# without it, linked to that file by name and checksum, for the installer.
function(vyr_installed_copy target)
  set(debug "$<TARGET_FILE:${target}>.debug")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/installed"
    COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "$<TARGET_FILE:${target}>" "${debug}"
    COMMAND "${CMAKE_OBJCOPY}" --strip-all "--add-gnu-debuglink=${debug}"
            "$<TARGET_FILE:${target}>" "${CMAKE_BINARY_DIR}/installed/$<TARGET_FILE_NAME:${target}>"
    COMMENT "Stripping $<TARGET_FILE_NAME:${target}> for the installer, its debug information kept beside it"
    VERBATIM)
endfunction()
