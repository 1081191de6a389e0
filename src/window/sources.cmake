list(APPEND LV_PURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/announce_pace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pane_content.cpp
  ${CMAKE_CURRENT_LIST_DIR}/taskbar_state.cpp)
list(APPEND LV_WIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/accessible_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control_annotations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dropped_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handed_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_focus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launcher_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_pane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_announcer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_end.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shown_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/taskbar_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_controls.cpp)
