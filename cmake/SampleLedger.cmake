# orvane_sample_ledger(target): puts the sample ledger at data/ov.db3 beside the target's file when no
# file is there. Runs at every build, since make_ledger only ever writes a ledger that is missing: a
# user's data is never overwritten, and a deleted ledger comes back at the next build.
include_guard(GLOBAL)

function(orvane_sample_ledger target)
  if(CMAKE_CROSSCOMPILING)
    message(STATUS "Cross-compiling: no sample ledger for ${target}; copy data/ov.db3 beside it by hand")
    return()
  endif()
  set(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..)
  set(scripts ${root}/data/schema.sql ${root}/data/sample.sql)
  if(NOT TARGET orvane_make_ledger)
    add_executable(orvane_make_ledger ${root}/tools/make_ledger.cpp)
    target_link_libraries(orvane_make_ledger PRIVATE SQLite::SQLite3)
    set_target_properties(orvane_make_ledger PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  endif()
  add_custom_target(${target}_sample_ledger ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:${target}>/data"
    COMMAND orvane_make_ledger "$<TARGET_FILE_DIR:${target}>/data/ov.db3" ${scripts}
    DEPENDS ${scripts}
    COMMENT "Sample ledger beside ${target} (written only when missing)"
    VERBATIM
  )
  add_dependencies(${target}_sample_ledger ${target})
endfunction()
