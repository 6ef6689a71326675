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
function(trm_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} trmtesting)
  # A test's own code is glue around the libraries it drives: unoptimised it compiles in well
  # under half the time, and the libraries keep their optimisation.
  if(TRM_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  # Started once per suite: a position-dependent program is loaded without the million relocations
  # the sanitizers' metadata costs a position-independent one (most of its start-up time).
  target_link_options(${name} PRIVATE -no-pie)
  # One ctest entry per suite (see suites.cmake), written when the program is linked.
  set(entries ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${name}> -D NAME=${name} -D OUT=${entries}
      -D MODULE_DIR=${TRM_MODULE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/suites.cmake
    VERBATIM)
  # Until the program is built, ctest shows one entry that says so.
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include} "if(EXISTS [==[${entries}]==])\n  include([==[${entries}]==])\n"
    "else()\n  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()
