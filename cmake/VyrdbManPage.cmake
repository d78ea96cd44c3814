# Writes the man page of vyrdb from its own --help texts: help2man turns the
# tool's --help into the page, and each command's --help becomes a subsection
# of COMMANDS, so the page never drifts from the tool. The page is compressed
# as Debian installs man pages.
# Run as: cmake -DVYRDB=<tool> -DHELP2MAN=<help2man> -DGZIP=<gzip>
#               -DVERSION=<version> -DOUTPUT=<page.1.gz> -P VyrdbManPage.cmake

foreach(variable VYRDB HELP2MAN GZIP VERSION OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "VyrdbManPage.cmake needs -D${variable}=...")
  endif()
endforeach()

function(vyrdb_help output)
  execute_process(COMMAND "${VYRDB}" ${ARGN} --help
                  OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "'vyrdb ${ARGN} --help' failed (${status})")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

# Text as it stands in roff: backslashes and hyphens escaped, so that options
# copy as typed; a leading dot or quote kept from reading as a request.
function(roff_text output text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

# One command's --help as roff: its summary and usage as paragraphs, each
# heading ("Options:") in bold, each option or positional as a tagged
# paragraph (CLI11 sets the name and its description apart by two or more
# blanks, or puts a long name's description on the next line).
function(roff_command_help output help)
  string(REPLACE ";" "\\;" help "${help}")
  string(REPLACE "\n" ";" lines "${help}")
  set(roff "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^ *$")
      continue()
    elseif(line MATCHES "^Usage: (.*)$")
      roff_text(usage "${CMAKE_MATCH_1}")
      string(APPEND roff ".PP\n\\fBUsage:\\fR ${usage}\n")
    elseif(line MATCHES "^([A-Za-z ]+):$")
      string(APPEND roff ".PP\n\\fB${CMAKE_MATCH_1}:\\fR\n")
    elseif(line MATCHES "^  ([^ ]+( [^ ]+)*)(  +(.*))?$")
      roff_text(name "${CMAKE_MATCH_1}")
      roff_text(description "${CMAKE_MATCH_4}")
      string(APPEND roff ".TP\n\\fB${name}\\fR\n${description}\n")
    else()
      string(STRIP "${line}" line)
      roff_text(line "${line}")
      string(APPEND roff "${line}\n")
    endif()
  endforeach()
  set(${output} "${roff}" PARENT_SCOPE)
endfunction()

vyrdb_help(overview)
string(REGEX MATCH "\nSubcommands:\n.*" listing "${overview}")
string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" commands "${listing}")
if(NOT commands)
  message(FATAL_ERROR "'vyrdb --help' lists no commands")
endif()

set(sections "[COMMANDS]\n")
foreach(command IN LISTS commands)
  string(STRIP "${command}" command)
  vyrdb_help(help ${command})
  roff_command_help(help "${help}")
  string(APPEND sections ".SS ${command}\n${help}")
endforeach()
string(APPEND sections [=[
[WRITING A DATABASE]
\fBcreate\fR, \fBstore\fR and \fBsign\fR write the new database beside the old
one under temporary names (.NAME.vyrdb\-new\-XXXXXX.dbo and so on) and rename
it into place, the document file last, while they hold a lock on the lock file
beside it, .NAME.vyrdb\-lock. Programs that start meanwhile read the old
database or the new one whole; a second vyrdb waits for the first, or with
\fB\-\-no\-wait\fR stops with a message; an interrupted write leaves the old
database as it was, and the next write removes what it left. The files are
made readable by all users.
[EXIT STATUS]
0 when the command did what it was asked; otherwise 1 or more, with one line
on standard error that begins with "vyrdb:" and says why. \fBcheck\fR ends
with 1 when the program it checks would start nothing.
[EXAMPLES]
.nf
vyrdb create /var/lib/vyr/Db/RU_VYR/RU_VYR \-\-group 1
vyrdb store /var/lib/vyr/Db/RU_VYR/RU_VYR Lumb.Lumx.exe extra.dll
vyrdb list /var/lib/vyr/Db/RU_VYR/RU_VYR
vyrdb check /usr/lib/vyr \-\-as Tavra6
.fi
]=])

get_filename_component(folder "${OUTPUT}" DIRECTORY)
get_filename_component(stem "${OUTPUT}" NAME_WLE)
set(include "${folder}/${stem}.h2m")
set(page "${folder}/${stem}")
file(WRITE "${include}" "${sections}")
execute_process(
  COMMAND "${HELP2MAN}" --no-info --no-discard-stderr --section=1 --version-string=${VERSION}
          "--name=admin tool for installed databases and installations"
          "--include=${include}" "--output=${page}" "${VYRDB}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed (${status})")
endif()
execute_process(COMMAND "${GZIP}" -9 -n -f "${page}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed (${status})")
endif()
