# Project build helpers.

include(${CMAKE_CURRENT_LIST_DIR}/resources.cmake)

# A platform stand-in module: a shared library from include/ and src/ of its folder.
function(trm_platform_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# The sources of a plug-in's parts, listed folder by folder ("." is the plug-in's root).
function(trm_part_sources out_var)
  set(sources "")
  foreach(part ${ARGN})
    if(part STREQUAL ".")
      file(GLOB part_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    else()
      file(GLOB part_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${part}/*.cpp)
    endif()
    list(APPEND sources ${part_sources})
  endforeach()
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()

# A plug-in deliverable: a shared library loaded by the host by its ".dll" name.
# Only the documented exports (marked TRM_EXPORT) are visible.
function(trm_plugin name)
  cmake_parse_arguments(ARG "" "" "DEPS;RESOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} MODULE ${sources})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(ARG_RESOURCES AND COMMAND trm_add_resources)
    trm_add_resources(${name} ${ARG_RESOURCES})
  endif()
endfunction()

# The standard headers most sources include, parsed once per target rather than once per source.
set(TRM_PCH_STD <algorithm> <cmath> <cstring> <functional> <map> <memory> <optional> <string> <vector>)

# A library of many sources: its common headers precompiled.
function(trm_precompile target)
  target_precompile_headers(${target} PRIVATE ${TRM_PCH_STD} ${ARGN})
endfunction()

# One GoogleTest executable per area: every .cpp of the calling folder (recursively).
# trm_test(NAME [PARTS N] [DEPS ...]): a program whose tests take much longer than the others' is
# run as N entries, each a share of its tests, so that ctest runs them side by side.
function(trm_test name)
  cmake_parse_arguments(ARG "" "PARTS" "DEPS" ${ARGN})
  if(NOT ARG_PARTS)
    set(ARG_PARTS 1)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  # Tests sit in folders mirroring the sources'; helpers shared across them are named from here.
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} trmtesting)
  # A test's own code is glue around the libraries it drives: unoptimised it compiles in well
  # under half the time, and the libraries keep their optimisation.
  if(TRM_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  # Started once per suite: a position-dependent program is loaded without the million relocations
  # the sanitizers' metadata costs a position-independent one (most of its start-up time).
  target_link_options(${name} PRIVATE -no-pie)
  # The program's ctest entry (see suites.cmake), written when the program is linked.
  set(entries ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${name}> -D NAME=${name} -D OUT=${entries} -D PARTS=${ARG_PARTS}
      -D MODULE_DIR=${TRM_MODULE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/suites.cmake
    VERBATIM)
  # Until the program is built, ctest shows one entry that says so.
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include} "if(EXISTS [==[${entries}]==])\n  include([==[${entries}]==])\n"
    "else()\n  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# Unity build: a target's sources compiled a few at a time as one file, so the headers they share
# are parsed and their templates instantiated once per unit instead of once per source. Sources
# whose private names clash are kept in different units (unity_groups.py).
set(TRM_UNITY_SIZE 8)

# Appends "TARGET<TAB>SOURCE" lines for every compiled target under `dir` to `out_var`.
function(trm_unity_sources dir out_var)
  set(lines "${${out_var}}")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      # Generated sources (resources) and those marked so are compiled on their own.
      get_source_file_property(alone ${source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(NOT alone AND NOT source MATCHES "\\$<" AND NOT source MATCHES "^${CMAKE_BINARY_DIR}")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} NORMALIZE OUTPUT_VARIABLE path)
        string(APPEND lines "${target}\t${path}\n")
      endif()
    endforeach()
  endforeach()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    trm_unity_sources(${child} lines)
  endforeach()
  set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()

# Every target of the project unity-built, in groups of at most TRM_UNITY_SIZE sources.
function(trm_unity_all)
  set(listing "")
  trm_unity_sources(${PROJECT_SOURCE_DIR} listing)
  set(listing_file ${CMAKE_BINARY_DIR}/unity_sources.txt)
  file(WRITE ${listing_file} "${listing}")
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity_groups.py
      ${TRM_UNITY_SIZE} ${listing_file} ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE grouping RESULT_VARIABLE failed)
  if(failed)
    message(WARNING "unity build: no grouping; sources are compiled one by one")
    return()
  endif()
  string(REPLACE "\n" ";" lines "${grouping}")
  set(unity_targets "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^\t]*)\t([^\t]*)\t(.*)$")
      set_source_files_properties(${CMAKE_MATCH_2} TARGET_DIRECTORY ${CMAKE_MATCH_1}
        PROPERTIES UNITY_GROUP ${CMAKE_MATCH_3})
      list(APPEND unity_targets ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES unity_targets)
  set_target_properties(${unity_targets} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
