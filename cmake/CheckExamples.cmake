# Runs the example generator into a fresh folder and fails unless it writes
# the committed example spectra byte for byte.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${GENERATOR}" "${OUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_examples failed: ${rc}")
endif()
foreach(name BACK0.SPE Elements/BACKADS.SPE Comp/BACKADS.SPE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${name}" "${EXAMPLES}/${name}"
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "examples/${name} is not what make_examples writes")
  endif()
endforeach()
