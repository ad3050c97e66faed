# One fuzzer's check for ctest, over the seeds in SEEDS with OPTIONS, in one of two MODEs:
#
# - replay runs every seed once, each file by itself, so that a seed that fails is named.
# - run fuzzes briefly from the seeds. libFuzzer writes the inputs it finds into its first
#   corpus folder, so that folder is in SCRATCH, emptied before each run: the seeds stay
#   untouched and every run starts from the same corpus.
#
# A crash's input is kept in SCRATCH for replaying.

foreach(variable IN ITEMS MODE FUZZER SEEDS SCRATCH)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "run_seeds.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/found")

if(MODE STREQUAL "replay")
  file(GLOB inputs LIST_DIRECTORIES false "${SEEDS}/*")
  if(NOT inputs)
    message(FATAL_ERROR "no seeds in ${SEEDS}")
  endif()
  list(SORT inputs)
elseif(MODE STREQUAL "run")
  set(inputs "${SCRATCH}/found" "${SEEDS}")
else()
  message(FATAL_ERROR "run_seeds.cmake: MODE is replay or run, not ${MODE}")
endif()

execute_process(
  COMMAND "${FUZZER}" ${OPTIONS} "-artifact_prefix=${SCRATCH}/" ${inputs}
  WORKING_DIRECTORY "${SCRATCH}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}); its input is in ${SCRATCH}")
endif()
