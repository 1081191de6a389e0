list(APPEND LV_PURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/recording_pruning.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stop_scan.cpp)
list(APPEND LV_WIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/game_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recordings.cpp)
