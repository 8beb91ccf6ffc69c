quill_add_fuzzer(project_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_file_fuzz.cpp
  DEPS hoststub
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/project_file)
