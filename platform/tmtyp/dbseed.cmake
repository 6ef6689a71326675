# The seed of the platform database: the SQL files of data/db, joined in file-name order into a
# generated source, so that the library carries its seed and needs no data folder at run time.
#
# Included by the module's CMakeLists (trm_embed_database_seed), and run as a script by the
# build step that writes the source (cmake -DSEED_DIR=... -DOUTPUT=... -P dbseed.cmake).

if(CMAKE_SCRIPT_MODE_FILE)
  file(GLOB sql_files "${SEED_DIR}/*.sql")
  list(SORT sql_files)
  set(sql "")
  foreach(file ${sql_files})
    file(READ ${file} text)
    string(APPEND sql "${text}\n")
  endforeach()
  string(FIND "${sql}" ")trmseed\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "the seed SQL holds the literal's closing mark )trmseed\"")
  endif()
  file(WRITE ${OUTPUT}.tmp
    "// Generated from data/db/*.sql by dbseed.cmake; do not edit.\n"
    "namespace trm::db {\n"
    "extern const char kSeedSql[];\n"
    "const char kSeedSql[] = R\"trmseed(${sql})trmseed\";\n"
    "}  // namespace trm::db\n")
  file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUTPUT}.tmp)
  return()
endif()

function(trm_embed_database_seed target seed_dir)
  file(GLOB sql_files CONFIGURE_DEPENDS "${seed_dir}/*.sql")
  set(output ${CMAKE_CURRENT_BINARY_DIR}/dbseed.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DSEED_DIR=${seed_dir} -DOUTPUT=${output} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS ${sql_files} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Embedding the platform database seed"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
