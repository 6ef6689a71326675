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

# One GoogleTest executable per area: every .cpp of the calling folder (recursively).
function(trm_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} trmtesting)
  # Suites named *Child run only inside a copy of the program that another test starts.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-*Child.*"
    PROPERTIES ENVIRONMENT "TRM_MODULE_DIR=${TRM_MODULE_DIR}")
endfunction()
