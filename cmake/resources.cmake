# Resource scripts of a module, compiled by trmrc while the project builds into a source of the
# target that holds the module's resource table. The build follows the scripts, the headers
# they include and the files they name (through trmrc's dependency file).
# A plug-in (a MODULE library) exports its table for the loader; any other target registers
# its table itself with trm::RegisterModuleResources.
function(trm_add_resources target)
  set(scripts)
  foreach(script ${ARGN})
    get_filename_component(path ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND scripts ${path})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  get_target_property(type ${target} TYPE)
  set(export)
  if(type STREQUAL "MODULE_LIBRARY")
    set(export --export)
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND trmrc -o ${out} -d ${out}.d ${export} ${scripts}
    DEPENDS trmrc ${scripts}
    DEPFILE ${out}.d
    COMMENT "Compiling the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/win/include)
endfunction()
