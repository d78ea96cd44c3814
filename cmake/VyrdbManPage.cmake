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
.TP
.B 0
The command did what it was asked.
.TP
.B 1
A finding: \fBverify\fR found a stored file that is not as signed, or a
signature record that does not hold; \fBcheck\fR found that the program would
start no program or stop with an error; \fBlog\fR found that the last start
started no program, or did not end.
.TP
.B 2
A usage error: an unknown command (the nearest one is named), a missing or
malformed argument or option.
.TP
.B 3
The command could not do it: a file or database that does not open, or
cannot be read or written.
.TP
.B 4
The command could not do it because the system denied access.
.TP
.B 5
Another vyrdb is writing the database and \fB\-\-no\-wait\fR was given.
.PP
Every failure is one line on standard error that begins with "vyrdb:" and
names the file and the system's reason.
[JSON OUTPUT]
With \fB\-\-json\fR the reporting commands print one JSON value on standard
output, and the exit status stays as above.
.TP
.B list
An array with an object per stored file: \fBname\fR, \fBsize\fR (bytes),
\fBchunks\fR, \fBsigned\fR ("yes", "changed", "no", "record" for the
signature record itself, "\-" without a record).
.TP
.B info
An object: \fBdatabase\fR, \fBfiles\fR (the three paths), \fBopens\fR
(true or false), \fBstatus\fR (0 when it opens), \fBreason\fR ("FILE:
REASON" when it does not open, else null), \fBgroup\fR (a number, or null),
\fBdescriptor\fR (null, or the record's fields in file order, each with its
\fBoffset\fR and \fBwidth\fR in bytes and one of \fBtext\fR, \fBnumber\fR (32
bits, signed) or \fBnonzero_bytes\fR).
.TP
.B check
An object: \fBprogram\fR, \fBsettings\fR (\fBfile\fR, \fBexists\fR,
\fBsection\fR), \fBhome_folder\fR, \fBtemporary_folder\fR,
\fBdatabase_list\fR (\fBfile\fR, \fBexists\fR), \fBdatabases\fR (in the order
they are tried: \fBname\fR, \fBfolder\fR, \fBopens\fR, \fBgroup\fR or null,
\fBreason\fR or null), \fBwarnings\fR (of the publisher key settings, the
lines of the text report), \fBsteps\fR (what it would do, the lines of the text
report), \fBpicked\fR (the database, or null), \fBkept\fR and \fBwritten\fR
(paths), \fBoutcome\fR ("starts its program", "starts no program" or "stops
with the error"), \fBmessage\fR (the last box it would show, "TITLE: TEXT",
or null), \fBerror\fR (the error it would stop with, or null).
.TP
.B verify
An object: \fBdatabase\fR, \fBrecord\fR (\fBdatabase\fR, \fBgroup\fR and
\fBsequence\fR when it verifies with the key, else null), \fBproblem\fR (why the record does
not hold, or null), \fBfiles\fR (\fBname\fR, \fBstate\fR: "signed",
"changed", "not signed" or "missing"), \fBverified\fR (true or false).
[EXAMPLES]
.nf
vyrdb create /var/lib/vyr/Db/RU_VYR/RU_VYR \-\-group 1
vyrdb store /var/lib/vyr/Db/RU_VYR/RU_VYR.dbo Lumb.Lumx.exe extra.dll
vyrdb list /var/lib/vyr/Db/RU_VYR/RU_VYR \-\-json
vyrdb check /usr/lib/vyr \-\-as Tavra6
vyrdb log /usr/lib/vyr \-\-as Tavra7
.fi
[FILES]
.TP
.I /usr/lib/vyr
The program folder: Tavra7, Vyr6 and its role links, links to the settings
files and to the Db folder.
.TP
.I /etc/vyr/Vyr6.prog.ini, /etc/vyr/Vyr7.prog.ini
The installation settings files of the Lumx family (Vyr6, Vyr67, Tavra6,
Tavra67) and of the Lumb family (Tavra7, Vyr7): HomePath, TempPath and
PublisherKey in the section of the program's name.
.TP
.I /etc/vyr/Vyr6.db.ini, /etc/vyr/Vyr7.db.ini
The database lists: a section per database, in the order they are tried.
.TP
.I /var/lib/vyr/Db/NAME/NAME.dbo, NAME.dbt, NAME.dbi
An installed database, and beside it its lock file
.IR .NAME.vyrdb\-lock .
.TP
.I ~/QLTR/Vyr6/Vyr.log, ~/QLTR/Vyr7/Vyr.log
The start log of each family in the user's home folder (HomePath moves it):
a line per step of every start, with the time, the process, the program and
its version; at 256 KiB it becomes
.I Vyr.log.1
and a new one begins. \fBvyrdb log\fR shows it; the same lines go to the
journal under the tag vyr.
.TP
.I /usr/share/bash\-completion/completions/vyrdb
The completion of commands, options and files in bash.
[SEE ALSO]
.BR journalctl (1)
(\fBjournalctl \-t vyr\fR shows the starts of every user),
.BR syslog (3),
.BR bash (1).
]=])

get_filename_component(folder "${OUTPUT}" DIRECTORY)
get_filename_component(stem "${OUTPUT}" NAME_WLE)
set(include "${folder}/${stem}.h2m")
set(page "${folder}/${stem}")
file(WRITE "${include}" "${sections}")
# help2man reads the tool's --help through a wrapper of the same name that
# leaves out the help's closing line on the exit status, which the page says
# in its own section.
set(wrapper "${folder}/help2man/vyrdb")
file(WRITE "${wrapper}" "#!/bin/sh\n\"${VYRDB}\" \"$@\" | sed '/^Exit status: /d'\n")
file(CHMOD "${wrapper}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
execute_process(
  COMMAND "${HELP2MAN}" --no-info --no-discard-stderr --section=1 --version-string=${VERSION}
          "--name=admin tool for installed databases and installations"
          "--include=${include}" "--output=${page}" "${wrapper}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed (${status})")
endif()
execute_process(COMMAND "${GZIP}" -9 -n -f "${page}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed (${status})")
endif()
