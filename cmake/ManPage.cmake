# SPDX-License-Identifier: MIT
# Script mode: makes a manual page from a program's own usage text.
#   cmake -DPROGRAM=<exe> -DTEMPLATE=<page.1.in> -DOUTPUT=<page.1> -P ManPage.cmake
# The template is roff with @USAGE@ where the program's --help output goes,
# as it prints it (preformatted), so the page never differs from the usage.
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE usage RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${rc}")
endif()
# The program's path as the build ran it is not the installed name.
get_filename_component(name ${PROGRAM} NAME)
string(REPLACE "${PROGRAM}" "${name}" usage "${usage}")
# roff: a backslash is \e, a dash \-, and a line starting with a dot or an
# apostrophe would be a request.
string(REPLACE "\\" "\\e" usage "${usage}")
string(REPLACE "-" "\\-" usage "${usage}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" usage "${usage}")
file(READ ${TEMPLATE} page)
string(REPLACE "@USAGE@" "${usage}" page "${page}")
file(WRITE ${OUTPUT}.tmp "${page}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
