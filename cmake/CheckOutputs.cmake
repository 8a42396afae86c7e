# Guards against change, and explains nothing: runs the program on made-up
# input sets (make_inputs) and on the example spectra and fails unless every
# result file is, byte for byte, the one the program wrote before its inner
# loops were rewritten for speed. The SHA-256 of each was recorded from that
# build; those of the example spectra are also worked out without the
# program (below). A mismatch says that a result changed, not which one is
# right (the unit tests of each step say that). The sets
# cover straight-line, quadratic and corrected calibrations with each axis
# transform, results with fewer channels than their inputs, and spectra of
# more than 64000 channels. A failure names each set whose result changed,
# first to last, with what it was made from, both checksums and where the
# new result is kept for a look (e.g. with specinfo).
#
#   cmake -DFONSUB=... -DMAKE_INPUTS=... -DEXAMPLES=... -DOUT=... -P CheckOutputs.cmake

# name | what make_inputs is given ("examples": the example spectra) | counts | SHA-256 of the result, as
# recorded
set(CASES
  "linear-4096|linear 4096|3 2|8fe512c2643e572b0deed7a7e055cf41b33af991a22d19bc595e2ed544bcfa88"
  "linear-65535|linear 65535|3 2|842c08792205cc8556065c6fb1fd57850b186fd3fdc0ad6902f0d6327c6349d7"
  "wide-16384|wide 16384|3 2|5bfc1c69d9571b9d655ba1230d6c5d7521abd4f8b14fb62b3a15c33f0ac357dd"
  "quadratic-16384|quadratic 16384|3|12d8fe4535bbcc37ddc32f7b82368e9ff8bb8b5513f0d38b8955275ea0981953"
  "quadratic-65535|quadratic 65535|3 2|cc0f59fe9ad963901e68cf24a64fd67ecb4fdef356b7d649430668d6171d89d1"
  "correction-16384|correction 16384|3 2|894c8dfeb9bb89740c698dad7d37f7d2eeb794c548e422deecceb651d8469e45"
  "correction-65535|correction 65535|5 2|6df5d920834d96cebf98988ad6bb764f9b8b75a4a061aa0813859bd4390146be"
  # The example spectra (the second row is the run of tools/example.sh, 1
  # adsorber against the 2 of "Параметр 1"): these two checksums have a
  # source besides the build, tests/procedure/independent_result.py, which
  # works the result out again without the program's code (the test
  # ExampleResultsWorkedIndependently).
  "examples|examples|2|bb217fa578af18b95e72742f6f3a077fa89e69963de6030eb7fabb3b6e303057"
  "examples-1|examples|1|5d3ffad0689b6c091862c9dc7cce504ca0b728df0b7c3bece50ad634603da5f9"
)

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
set(failed "")
foreach(case IN LISTS CASES)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 input)
  list(GET fields 2 counts)
  list(GET fields 3 expected)
  set(dir "${OUT}/${name}")
  if(input STREQUAL "examples")
    file(COPY "${EXAMPLES}/BACK0.SPE" "${EXAMPLES}/Elements" "${EXAMPLES}/Comp" DESTINATION "${dir}")
  else()
    separate_arguments(input)
    execute_process(COMMAND "${MAKE_INPUTS}" ${input} "${dir}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "make_inputs ${input} failed: ${rc}")
    endif()
  endif()
  separate_arguments(counts)
  execute_process(COMMAND "${FONSUB}" "${dir}/BACK0.SPE" "${dir}/Elements/BACKADS.SPE" "${dir}/Comp/BACKADS.SPE"
                          ${counts}
                  RESULT_VARIABLE rc ERROR_VARIABLE boxes)
  if(NOT rc EQUAL 0 OR NOT boxes STREQUAL "")
    message(FATAL_ERROR "${name}: exit code ${rc}, message boxes:\n${boxes}")
  endif()
  file(SHA256 "${dir}/Comp/BACKADS.SPE" actual)
  message(STATUS "${name}: ${actual}")
  if(NOT actual STREQUAL expected)
    list(APPEND failed "${name}")
    list(JOIN input " " made_from)
    list(JOIN counts " " given)
    message(SEND_ERROR "${name}: the result of the input set \"${made_from}\" with the counts \"${given}\" "
                       "is not the recorded one: SHA-256 expected ${expected}, got ${actual}; "
                       "the result is kept at ${dir}/Comp/BACKADS.SPE")
  endif()
endforeach()
if(failed)
  list(GET failed 0 first)
  message(FATAL_ERROR "results not as recorded: ${failed} (the first that differs: ${first})")
endif()
