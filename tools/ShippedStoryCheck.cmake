# Runs "quietwick-story lint" or "explore" over the shipped nights, called by CTest as
#   cmake -DTOOL=... -DSOURCE_DIR=... -DMODE=lint|explore [-DTRAILS=FILE -DTRAIL_TEST=EXE] -P ShippedStoryCheck.cmake
# lint also checks the facts of docs/story/facts.json; explore must answer every ending,
# clue and node as reached on a run from a new game; the playthroughs it writes
# to TRAILS are then replayed by TRAIL_TEST through the game's own session.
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
  execute_process(COMMAND "${TOOL}" lint ${nights} --facts "${SOURCE_DIR}/docs/story/facts.json"
                  RESULT_VARIABLE status)
else()
  # Every shipped target takes under 20,000 states today; the cap turns a search that
  # loses its way into an unknown answer, which fails, instead of a slow pass. The budget
  # is counted in states alone, so a slow build (the sanitizers) answers the same.
  execute_process(COMMAND "${TOOL}" explore --max-states 50000 --budget-seconds 86400
                          --write-trails "${TRAILS}" --trail-clues --require-first-run
                          --nights ${nights}
                  RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "quietwick-story ${MODE} over the shipped nights failed with status ${status}")
endif()
if(MODE STREQUAL "explore" AND TRAIL_TEST)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "QUIETWICK_TRAILS=${TRAILS}"
                          "${TRAIL_TEST}" --gtest_filter=ShippedStoryTrails.*
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the trails explore wrote do not replay (status ${status})")
  endif()
endif()
