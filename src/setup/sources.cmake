list(APPEND LV_PURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/awake_request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_cutter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_protocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/post_retry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reader_machine.cpp)
list(APPEND LV_WIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/keep_awake.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_handover.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_pipe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_environment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_job.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_handling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_start.cpp)
