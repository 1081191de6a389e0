# The player's language: its choice, the texts from res/lang and the reading
# direction of windows and boxes.
list(APPEND LV_PURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/directional_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/language_choice.cpp)
list(APPEND LV_WIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/reading_direction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_text.cpp)
