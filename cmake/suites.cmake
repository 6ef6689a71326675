# Run after a test program is linked: lists its tests and writes one ctest entry per suite, so
# that a program starts once per suite rather than once per test, and one that runs it whole. A
# suite runs in one process, so a failing test is named in that entry's output. Suites named
# *Child run only inside a copy of the program that another test starts.
#   cmake -D EXE=... -D NAME=... -D OUT=... -D MODULE_DIR=... -P suites.cmake
execute_process(COMMAND ${EXE} --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors
  TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}): ${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  # A suite's line begins at the margin and ends with a dot (a parameterised one carries a
  # comment); its tests follow, indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "Child$")
      set(suite "")
    else()
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    endif()
  elseif(suite AND line MATCHES "^  [^ ]")
    math(EXPR count_${suite} "${count_${suite}} + 1")
  endif()
endforeach()

# The number of tests is the cost ctest schedules by: large suites start first.
set(content "")
foreach(suite IN LISTS suites)
  set(test "${NAME}.${suite}")
  string(APPEND content
    "add_test([==[${test}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==] --gtest_brief=1)\n"
    "set_tests_properties([==[${test}]==] PROPERTIES ENVIRONMENT [==[TRM_MODULE_DIR=${MODULE_DIR}]==]"
    " COST ${count_${suite}})\n")
endforeach()
# The whole program once more in one process, its tests in an order of their own each run (the
# seed comes from the clock and is printed): what one test leaves behind, a hook installed, a
# global changed, must not change the outcome of another, wherever it runs. Started first, as it
# is the longest.
set(test "${NAME}.WholeShuffled")
string(APPEND content
  "add_test([==[${test}]==] [==[${EXE}]==] [==[--gtest_filter=-*Child.*]==] --gtest_shuffle --gtest_random_seed=0)\n"
  "set_tests_properties([==[${test}]==] PROPERTIES ENVIRONMENT [==[TRM_MODULE_DIR=${MODULE_DIR}]==]"
  " COST 1000000)\n")
file(WRITE "${OUT}" "${content}")
