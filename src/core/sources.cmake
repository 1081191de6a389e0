list(APPEND LV_PURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/release_paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/version_rules.cpp)
list(APPEND LV_WIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/build_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fresh_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launcher_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launcher_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_wait.cpp
  ${CMAKE_CURRENT_LIST_DIR}/private_object.cpp)
