# cmake -DPROGRAM=... -DHELP2MAN=... -DSECTIONS=... -DOUTPUT=... -P man_page.cmake
#
# Makes the manual page kolvanelz(1) with help2man over the built program:
# its --help and --version give the synopsis, the description and the
# options; a section COMMANDS holds every command's own --help, found in the
# top-level help's list, so that a new command is in the page without a
# word here; SECTIONS (written by hand) adds the workflow, the exit status
# and the rest.
foreach(variable PROGRAM HELP2MAN SECTIONS OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "man_page.cmake: -D${variable}=... is missing")
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE top_help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "man_page.cmake: ${PROGRAM} --help failed: ${status}")
endif()

# The commands: the words listed under "Subcommands:", up to the next blank
# line.
string(REGEX MATCH "Subcommands:\n([^\n]+\n)+" command_list "${top_help}")
string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" command_words "${command_list}")
if(NOT command_words)
  message(FATAL_ERROR "man_page.cmake: no command in ${PROGRAM} --help")
endif()

# roff takes a backslash as an escape and a line that starts with a dot or
# an apostrophe as a request.
function(as_roff text result)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(commands "[COMMANDS]\n")
foreach(word IN LISTS command_words)
  string(STRIP "${word}" command)
  execute_process(COMMAND ${PROGRAM} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "man_page.cmake: ${PROGRAM} ${command} --help failed: ${status}")
  endif()
  as_roff("${help}" help)
  string(APPEND commands ".SS \"kolvanelz ${command}\"\n.nf\n${help}.fi\n")
endforeach()

file(READ ${SECTIONS} sections)
get_filename_component(output_folder ${OUTPUT} DIRECTORY)
set(include_file ${output_folder}/kolvanelz.h2m)
file(WRITE ${include_file} "${commands}\n${sections}")

execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1
          "--name=find, unpack, pack and put back Kolvane LZ blocks in ROM images"
          --include=${include_file} --output=${OUTPUT} ${PROGRAM}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "man_page.cmake: help2man failed: ${status}")
endif()
