list(APPEND LV_PURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/move_backoff.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probe_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probe_request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/renderer_choice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_text.cpp)
list(APPEND LV_WIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/probe_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probe_section.cpp
  ${CMAKE_CURRENT_LIST_DIR}/renderer_setting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_move.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vulkan_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_file.cpp)
