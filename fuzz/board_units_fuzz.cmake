quill_add_fuzzer(board_units_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/board_units_fuzz.cpp
  DEPS design
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/board_units)
