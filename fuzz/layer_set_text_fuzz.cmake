quill_add_fuzzer(layer_set_text_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/layer_set_text_fuzz.cpp
  DEPS design
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/layer_set_text)
