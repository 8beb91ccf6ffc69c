quill_add_fuzzer(generation_record_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/generation_record_fuzz.cpp
  DEPS toolchain
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/generation_record)
