# cmake -DCHECK=check_layers.cmake -DWORK=DIR -P check_layers_selftest.cmake
#
# The layer check run on small trees made here: a tree that follows its
# order passes; an include of a higher layer, two folders that include each
# other and a folder the order does not name each fail it, with the file,
# the line and the include in its output.

cmake_minimum_required(VERSION 3.21)

if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DCHECK=FILE -DWORK=DIR -P check_layers_selftest.cmake")
endif()

set(failures)

# Writes a tree under WORK/NAME: ORDER's lines as the ```layers block of
# order.md, then each "path|include;include" of FILES as a source file.
function(make_tree name order)
  set(root "${WORK}/${name}")
  file(REMOVE_RECURSE "${root}")
  string(REPLACE "|" "\n" order_text "${order}")
  file(WRITE "${root}/order.md" "Text before.\n\n```layers\n${order_text}\n```\n\nText after.\n")
  foreach(entry IN LISTS ARGN)
    string(REPLACE ">" ";" parts "${entry}")
    list(GET parts 0 path)
    list(REMOVE_AT parts 0)
    set(text "#pragma once\n// #include \"top/t.h\" in a comment is no include\n")
    foreach(included IN LISTS parts)
      string(APPEND text "#include \"${included}\"\n")
    endforeach()
    string(APPEND text "#include <QString>\n")
    file(WRITE "${root}/core/${path}" "${text}")
  endforeach()
endfunction()

# Runs the check on WORK/NAME; EXPECT "pass" or "fail", then texts its
# output must hold.
function(expect name expect)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DCORE_DIR=${WORK}/${name}/core -DORDER_FILE=${WORK}/${name}/order.md
            -P ${CHECK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}${err}")
  if(expect STREQUAL "pass" AND NOT rc EQUAL 0)
    list(APPEND failures "${name}: expected to pass, failed:\n${all}")
  elseif(expect STREQUAL "fail" AND rc EQUAL 0)
    list(APPEND failures "${name}: expected to fail, passed:\n${all}")
  endif()
  foreach(text IN LISTS ARGN)
    string(FIND "${all}" "${text}" at)
    if(at EQUAL -1)
      list(APPEND failures "${name}: the output lacks \"${text}\":\n${all}")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(order "1   ./ low/ base/   the bottom|2   mid/            the middle|3   top/            the top")

# Along the order: downwards, within a layer, one way between two folders of
# one layer, beside the file and from the root.
make_tree(along "${order}"
  "root.h"
  "low/a.h>root.h>base/b.h"
  "base/b.h"
  "mid/m.h>low/a.h>m2.h"
  "mid/m2.h"
  "top/t.cpp>top/t.h>mid/m.h>low/a.h>root.h"
  "top/t.h")
expect(along pass "files of the core include along the layer order")

# A low folder that includes a higher one.
make_tree(upward "${order}"
  "low/a.h"
  "mid/m.h"
  "low/c.cpp>low/a.h>mid/m.h")
expect(upward fail
  "src/core/low/c.cpp:4: #include \"mid/m.h\": low/ (layer 1) includes mid/ (layer 2), which is above it")

# The root includes nothing above it either.
make_tree(rootup "${order}"
  "top/t.h"
  "root.h>top/t.h")
expect(rootup fail
  "src/core/root.h:3: #include \"top/t.h\": ./ (layer 1) includes top/ (layer 3), which is above it")

# Two folders of one layer that include each other.
make_tree(cycle "${order}"
  "low/a.h>base/b.h"
  "base/b.h>low/a.h")
expect(cycle fail
  "a cycle: base/ and low/ include each other"
  "src/core/base/b.h:3: #include \"low/a.h\""
  "src/core/low/a.h:3: #include \"base/b.h\"")

# A folder the order does not name.
make_tree(unnamed "${order}"
  "low/a.h"
  "extra/x.h>low/a.h"
  "top/t.h>extra/x.h")
expect(unnamed fail "src/core/extra/: a folder the layer order of")

# A folder in two layers.
make_tree(twice "1  ./ low/|2  low/" "low/a.h")
expect(twice fail "low/ is named twice in the layer order")

# An order without its block.
file(WRITE "${WORK}/noblock/order.md" "No layers here.\n")
file(WRITE "${WORK}/noblock/core/root.h" "#pragma once\n")
expect(noblock fail "no ```layers block")

if(failures)
  foreach(f IN LISTS failures)
    message(NOTICE "${f}")
  endforeach()
  message(FATAL_ERROR "The layer check did not do what its cases expect.")
endif()
message(STATUS "The layer check passes and fails as its cases expect.")
