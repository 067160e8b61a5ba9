# SPDX-License-Identifier: MIT
# corrodat_gzip(INPUT OUTPUT [DEPENDS ...]): a build step that compresses
# INPUT into OUTPUT as Debian compresses manual pages and changelogs
# (gzip -9n: best compression, no name or time stamp, so the same input
# gives the same bytes).
find_program(CORRODAT_GZIP gzip REQUIRED)
function(corrodat_gzip input output)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEPENDS")
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3.tmp\" && mv \"$3.tmp\" \"$3\"" sh
            ${CORRODAT_GZIP} ${input} ${output}
    DEPENDS ${input} ${arg_DEPENDS}
    VERBATIM)
endfunction()
