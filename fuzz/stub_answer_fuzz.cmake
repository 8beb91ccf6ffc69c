quill_add_fuzzer(stub_answer_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stub_answer_fuzz.cpp
  DEPS stubsupplier
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/stub_answer)
