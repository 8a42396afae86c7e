# Writes a C++ source that holds files as byte arrays, so that a program
# carries them without reading them at run time:
#   cmake -DOUT=assets.cpp -DASSETS="name1=path1|name2=path2" -P EmbedFiles.cmake
# Each name becomes `extern const unsigned char name[]` and
# `extern const size_t nameSize` (the array ends in an extra NUL).

set(source "// Written by cmake/EmbedFiles.cmake from the files named below; do not edit.\n#include <cstddef>\n\n")
string(REPLACE "|" ";" ASSETS "${ASSETS}")
foreach(asset IN LISTS ASSETS)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${asset}")
  set(name "${CMAKE_MATCH_1}")
  set(path "${CMAKE_MATCH_2}")
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Lines of 24 bytes (CMake's expressions have no counted repetition).
  string(REPEAT "0x[0-9a-f][0-9a-f]," 24 line)
  string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  get_filename_component(file_name "${path}" NAME)
  string(APPEND source "// ${file_name}\nextern const unsigned char ${name}[] = {\n${bytes}0x00};\n")
  string(APPEND source "extern const size_t ${name}Size = ${size};\n\n")
endforeach()
file(WRITE "${OUT}.new" "${source}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.new" "${OUT}")
file(REMOVE "${OUT}.new")
