# The launcher's own crash report: its line, minidump and box, and the marker
# that tells a second start the launcher crashed.
list(APPEND LV_PURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/crash_text.cpp)
list(APPEND LV_WIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/crash_report.cpp)
