quill_add_fuzzer(delimited_text_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/delimited_text_fuzz.cpp
  DEPS classlib
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/delimited_text)
