# Run after a test program is linked: lists its tests and writes the program's ctest entry (see
# below). Suites named *Child run only inside a copy of the program that another test starts.
#   cmake -D EXE=... -D NAME=... -D OUT=... -D MODULE_DIR=... [-D PARTS=N] -P suites.cmake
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

# One entry per program: the whole program in one process, its tests in an order of their own
# each run, so that what one test leaves behind (a hook installed, a global changed) cannot pass
# unseen because its suite ran alone. The seed comes from the clock and is printed; the order is
# played again with --gtest_shuffle --gtest_random_seed=SEED. One process per program also costs
# fewer start-ups than one per suite, which on two cores weighs more than the parallel suites
# gained. The number of tests is the cost ctest schedules by: large programs start first.
set(count 0)
foreach(suite IN LISTS suites)
  math(EXPR count "${count} + ${count_${suite}}")
endforeach()
#
# A program of PARTS > 1 is as many entries, NAME_1 .. NAME_N, each one process running every
# Nth test (GoogleTest's sharding, which deals the tests out in their listed order, so that each
# part gets a share of every suite), its share shuffled as a whole program's tests are. The
# order of a part is played again with the same sharding variables and seed. Each part keeps
# the whole program's cost: its tests are the slow ones, and they start first.
if(NOT PARTS OR PARTS LESS 1)
  set(PARTS 1)
endif()
file(WRITE "${OUT}" "")
foreach(index RANGE 1 ${PARTS})
  set(entry "${NAME}")
  set(environment "TRM_MODULE_DIR=${MODULE_DIR}")
  set(shard "")
  if(PARTS GREATER 1)
    set(entry "${NAME}_${index}")
    math(EXPR shard_index "${index} - 1")
    set(shard "GTEST_TOTAL_SHARDS=${PARTS} GTEST_SHARD_INDEX=${shard_index} ")
    string(APPEND environment ";GTEST_TOTAL_SHARDS=${PARTS};GTEST_SHARD_INDEX=${shard_index}")
  endif()
  # (No semicolons in the command: CMake would take them for list separators.)
  set(run "seed=$(( $(date +%s) % 100000 + 1 )) && echo \"${entry}: ${shard}--gtest_shuffle --gtest_random_seed=$seed\" && "
          "exec '${EXE}' '--gtest_filter=-*Child.*' --gtest_shuffle --gtest_random_seed=$seed --gtest_brief=1")
  string(JOIN "" run ${run})
  file(APPEND "${OUT}"
    "add_test([==[${entry}]==] sh -c [==[${run}]==])\n"
    "set_tests_properties([==[${entry}]==] PROPERTIES ENVIRONMENT [==[${environment}]==]"
    " COST ${count})\n")
endforeach()
