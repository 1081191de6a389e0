# One launcher per folder: the claim of the folder, a second start and its
# hand-over of a disc image, and the second start's answer to a crashed one.
list(APPEND LV_PURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/folder_lock_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_payload.cpp)
list(APPEND LV_WIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/crashed_holder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folder_claim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/second_start.cpp)
