quill_add_fuzzer(form_reader_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/form_reader_fuzz.cpp
  DEPS classlib
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/form_reader)
