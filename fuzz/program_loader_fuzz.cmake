quill_add_fuzzer(program_loader_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_loader_fuzz.cpp
  DEPS script
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/program_loader)
