# The Windows build of the program: the compiler's runtime linked in, and the
# application icon and version block as resources. CMakeLists.txt includes
# this file after it has defined the targets.

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # The program then imports nothing but KERNEL32, USER32 and msvcrt.
  target_link_options(fonsub_flags INTERFACE -static -static-libgcc -static-libstdc++)
  # A release carries no debugging sections of the runtime libraries.
  target_link_options(fonsub_flags INTERFACE $<$<CONFIG:Release,MinSizeRel>:-s>)
  # The image header's time stamp stays 0 instead of the time of the link,
  # so that the same sources make the same executable.
  target_link_options(fonsub_flags INTERFACE -Wl,--no-insert-timestamp)
endif()

enable_language(RC)
find_package(Python3 COMPONENTS Interpreter REQUIRED)

# The icon is drawn at build time; the resource script is filled in with the
# project's version and written next to it.
set(FONSUB_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources)
set(FONSUB_RESOURCE_SCRIPT ${FONSUB_RESOURCE_DIR}/fonsub.rc)
set(FONSUB_ICON ${FONSUB_RESOURCE_DIR}/fonsub.ico)
configure_file(${CMAKE_SOURCE_DIR}/procedure/resources/fonsub.rc.in ${FONSUB_RESOURCE_SCRIPT} @ONLY)
add_custom_command(
  OUTPUT ${FONSUB_ICON}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/procedure/resources/make_icon.py ${FONSUB_ICON}
  DEPENDS ${CMAKE_SOURCE_DIR}/procedure/resources/make_icon.py
  COMMENT "Drawing the application icon"
  VERBATIM)
set_source_files_properties(${FONSUB_RESOURCE_SCRIPT} PROPERTIES OBJECT_DEPENDS ${FONSUB_ICON})

# A library of its own, so that the compiler options of fonsub_flags never
# reach the resource compiler.
add_library(fonsub_resources OBJECT ${FONSUB_RESOURCE_SCRIPT} ${FONSUB_ICON})
target_include_directories(fonsub_resources PRIVATE ${FONSUB_RESOURCE_DIR})
target_link_libraries(fonsub PRIVATE fonsub_resources)
