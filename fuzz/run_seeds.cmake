# One short fuzzing run for ctest: FUZZER over the seeds in SEEDS with OPTIONS. libFuzzer
# writes the inputs it finds into its first corpus folder, so that folder is SCRATCH,
# emptied before each run: the seeds stay untouched and every run starts from the same
# corpus. A crash's input is kept in SCRATCH for replaying.

foreach(variable IN ITEMS FUZZER SEEDS SCRATCH)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "run_seeds.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/found")

execute_process(
  COMMAND "${FUZZER}" ${OPTIONS} "-artifact_prefix=${SCRATCH}/" "${SCRATCH}/found" "${SEEDS}"
  WORKING_DIRECTORY "${SCRATCH}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}); its input is in ${SCRATCH}")
endif()
