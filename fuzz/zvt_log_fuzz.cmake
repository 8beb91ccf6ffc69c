quill_add_fuzzer(zvt_log_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/zvt_log_fuzz.cpp
  DEPS zvt_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/zvt_log)
