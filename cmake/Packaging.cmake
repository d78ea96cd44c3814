# Where an installation puts everything (`cmake --install`, and the .deb that
# `cpack -G DEB` makes from it; scripts/package-deb.sh runs both).
#
# The programs find the installation's program folder as the folder they are
# invoked from, symlinks not resolved, and read its settings and database-list
# files and its Db/ folder there. On Linux that folder is <prefix>/lib/vyr:
# Tavra7, Vyr6 and the launcher's role links, plus links to the settings files,
# which live in <sysconfdir>/vyr (conffiles of the package), and to the Db/
# folder, which lives in <localstatedir>/lib/vyr (the databases, the
# administrator's data). vyrdb, its man page, the menu entries and the icon go
# to their usual places. Configure the package build with
# CMAKE_INSTALL_PREFIX=/usr so that the settings land in /etc and the Db folder
# in /var. Those two folders and the menu entries' program paths are fixed when
# the build is configured: an install elsewhere takes DESTDIR, not --prefix.

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT TARGET Vyr6 OR NOT TARGET vyrdb)
  return()
endif()

set(VYR_PACKAGE_NAME vyr)
set(VYR_PROGRAM_FOLDER "lib/${VYR_PACKAGE_NAME}")
set(VYR_FULL_PROGRAM_FOLDER "${CMAKE_INSTALL_PREFIX}/${VYR_PROGRAM_FOLDER}")
set(VYR_FULL_SETTINGS_FOLDER "${CMAKE_INSTALL_FULL_SYSCONFDIR}/${VYR_PACKAGE_NAME}")
set(VYR_FULL_DATABASE_FOLDER "${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/lib/${VYR_PACKAGE_NAME}/Db")
set(VYR_PACKAGE_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/${VYR_PACKAGE_NAME}")
set(VYR_PACKAGING_SOURCE "${CMAKE_SOURCE_DIR}/packaging")
set(VYR_PACKAGING_BINARY "${CMAKE_BINARY_DIR}/packaging")

# The launcher under the role names of its table, and under "Vyr7" for its
# Lumb retrieval role (any name outside the table takes that role).
set(VYR_INSTALLED_ROLE_LINKS Vyr67 Tavra6 Tavra67 Vyr7)
set(VYR_SETTINGS_FILES Vyr6.prog.ini Vyr6.db.ini Vyr7.prog.ini Vyr7.db.ini)
# One menu entry per program a user starts: Tavra7, and the launcher's
# retrieval and loader roles of the Lumx family and its retrieval role of the
# Lumb family (whose loader is Tavra7).
set(VYR_MENU_ENTRIES vyr-tavra7 vyr-vyr7 vyr-vyr6 vyr-tavra6)

# Makes the symbolic link `link` (a path under the prefix, or absolute) to
# `target` at install time, so that DESTDIR (and --prefix for a path under
# the prefix) applies.
function(vyr_install_symlink target link)
  if(NOT IS_ABSOLUTE "${link}")
    set(link "\${CMAKE_INSTALL_PREFIX}/${link}")
  endif()
  install(CODE "
    set(link \"\$ENV{DESTDIR}${link}\")
    get_filename_component(folder \"\${link}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK \"${target}\" \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing link: \${link} -> ${target}\")")
endfunction()

# Drops the .comment and .note sections of an installed program (a path under
# the prefix), as Debian's own stripping does: the package is stripped
# (CPACK_STRIP_FILES), and they hold only the compilers' names.
function(vyr_install_drop_comments program)
  install(CODE "
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program}\"
                    COMMAND_ERROR_IS_FATAL ANY)")
endfunction()

# The program folder.
install(TARGETS Tavra7 Vyr6 RUNTIME DESTINATION "${VYR_PROGRAM_FOLDER}")
foreach(program Tavra7 Vyr6)
  vyr_install_drop_comments("${VYR_PROGRAM_FOLDER}/${program}")
endforeach()
foreach(role IN LISTS VYR_INSTALLED_ROLE_LINKS)
  vyr_install_symlink(Vyr6 "${VYR_PROGRAM_FOLDER}/${role}")
endforeach()

# The settings and database-list files start empty: every program then uses
# its defaults and finds no database until the administrator lists one.
set(VYR_CONFFILES "")
foreach(file IN LISTS VYR_SETTINGS_FILES)
  file(CONFIGURE OUTPUT "${VYR_PACKAGING_BINARY}/settings/${file}" CONTENT "")
  install(FILES "${VYR_PACKAGING_BINARY}/settings/${file}" DESTINATION "${VYR_FULL_SETTINGS_FOLDER}")
  vyr_install_symlink("${VYR_FULL_SETTINGS_FOLDER}/${file}" "${VYR_PROGRAM_FOLDER}/${file}")
  string(APPEND VYR_CONFFILES "${VYR_FULL_SETTINGS_FOLDER}/${file}\n")
endforeach()
install(DIRECTORY DESTINATION "${VYR_FULL_DATABASE_FOLDER}")
vyr_install_symlink("${VYR_FULL_DATABASE_FOLDER}" "${VYR_PROGRAM_FOLDER}/Db")

# The admin tool, its man page, made from its --help texts at build time, and
# its bash completion.
install(TARGETS vyrdb RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
vyr_install_drop_comments("${CMAKE_INSTALL_BINDIR}/vyrdb")
find_program(GZIP_PROGRAM gzip REQUIRED)
find_program(HELP2MAN_PROGRAM help2man)
if(HELP2MAN_PROGRAM)
  set(VYRDB_MAN_PAGE "${VYR_PACKAGING_BINARY}/vyrdb.1.gz")
  add_custom_command(OUTPUT "${VYRDB_MAN_PAGE}"
    COMMAND ${CMAKE_COMMAND} "-DVYRDB=$<TARGET_FILE:vyrdb>" "-DHELP2MAN=${HELP2MAN_PROGRAM}"
            "-DGZIP=${GZIP_PROGRAM}" "-DVERSION=${PROJECT_VERSION}" "-DOUTPUT=${VYRDB_MAN_PAGE}"
            -P "${CMAKE_SOURCE_DIR}/cmake/VyrdbManPage.cmake"
    DEPENDS vyrdb "${CMAKE_SOURCE_DIR}/cmake/VyrdbManPage.cmake"
    COMMENT "Writing the vyrdb man page from its --help texts"
    VERBATIM)
  add_custom_target(vyrdb_man_page ALL DEPENDS "${VYRDB_MAN_PAGE}")
  install(FILES "${VYRDB_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
else()
  message(STATUS "help2man not found: no vyrdb man page (scripts/setup.sh installs it)")
endif()
install(FILES "${VYR_PACKAGING_SOURCE}/vyrdb.bash-completion"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME vyrdb)

# Menu entries and their icon.
foreach(entry IN LISTS VYR_MENU_ENTRIES)
  configure_file("${VYR_PACKAGING_SOURCE}/${entry}.desktop.in"
                 "${VYR_PACKAGING_BINARY}/${entry}.desktop" @ONLY)
  install(FILES "${VYR_PACKAGING_BINARY}/${entry}.desktop"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
endforeach()
install(FILES "${VYR_PACKAGING_SOURCE}/vyr.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

# Copyright and change log, as Debian keeps them for every package.
add_custom_command(OUTPUT "${VYR_PACKAGING_BINARY}/changelog.gz"
  COMMAND ${CMAKE_COMMAND} -E copy "${VYR_PACKAGING_SOURCE}/changelog"
          "${VYR_PACKAGING_BINARY}/changelog"
  COMMAND "${GZIP_PROGRAM}" -9 -n -f "${VYR_PACKAGING_BINARY}/changelog"
  DEPENDS "${VYR_PACKAGING_SOURCE}/changelog"
  COMMENT "Compressing the package change log"
  VERBATIM)
add_custom_target(vyr_package_changelog ALL DEPENDS "${VYR_PACKAGING_BINARY}/changelog.gz")
install(FILES "${VYR_PACKAGING_SOURCE}/copyright" "${VYR_PACKAGING_BINARY}/changelog.gz"
        DESTINATION "${VYR_PACKAGE_DOCDIR}")

# The Debian package.
file(CONFIGURE OUTPUT "${VYR_PACKAGING_BINARY}/control/conffiles" CONTENT "${VYR_CONFFILES}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${VYR_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Vyr maintainers <maintainers@vyr.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "starts the programs of a document retrieval installation")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Tavra7 picks how the database loader runs and starts it; the launcher Vyr6\n"
  "(also installed as Vyr67, Tavra6, Tavra67 and Vyr7) starts the retrieval\n"
  "program or the loader of its program family. Both extract the programs\n"
  "stored in the installed databases into the user's home folder and start\n"
  "them. vyrdb creates, fills, lists and checks installed databases and\n"
  "installations.")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
# The settings and the Db folder lie outside the prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Tavra7's window font; the rest comes from the binaries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
# The programs stored in the databases are Windows programs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${VYR_PACKAGING_BINARY}/control/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/package")
include(CPack)
