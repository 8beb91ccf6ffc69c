quill_add_fuzzer(tokenizer_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tokenizer_fuzz.cpp
  DEPS script
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/tokenizer)
