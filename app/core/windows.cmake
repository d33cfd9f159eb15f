# The UI port, the two window models, their dialog rules and runs.
target_sources(fixrec_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/create_table_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/result_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_key_generation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_runs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sort_entries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sort_key_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sort_runs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sort_window.cpp)
target_link_libraries(fixrec_core PUBLIC fixrec::sortlib fixrec::searchlib)
