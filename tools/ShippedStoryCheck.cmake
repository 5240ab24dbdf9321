# Runs "quietwick-story lint" or "explore" over the shipped nights, called by CTest as
#   cmake -DTOOL=... -DSOURCE_DIR=... -DMODE=lint|explore -P ShippedStoryCheck.cmake
# Until all five night files exist the check reports itself skipped.
set(nights)
foreach(night 1 2 3 4 5)
  set(file "${SOURCE_DIR}/assets/narrative/night${night}.json")
  if(NOT EXISTS "${file}")
    message("SKIPPED: ${file} does not exist yet")
    return()
  endif()
  list(APPEND nights "${file}")
endforeach()

if(MODE STREQUAL "lint")
  execute_process(COMMAND "${TOOL}" lint ${nights} RESULT_VARIABLE status)
else()
  # The whole game is too large to finish; the limit keeps the run to a few seconds
  # and what it reaches is proven.
  execute_process(COMMAND "${TOOL}" explore --max-states 100000 --nights ${nights} RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "quietwick-story ${MODE} over the shipped nights failed with status ${status}")
endif()
