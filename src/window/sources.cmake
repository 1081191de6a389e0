list(APPEND LV_PURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/control_layout.cpp)
list(APPEND LV_WIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/launcher_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_controls.cpp)
