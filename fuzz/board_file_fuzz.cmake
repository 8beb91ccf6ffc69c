quill_add_fuzzer(board_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/board_file_fuzz.cpp
  DEPS kelvra
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/board_file)
