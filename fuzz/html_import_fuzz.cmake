quill_add_fuzzer(html_import_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_import_fuzz.cpp
  DEPS manager_forms
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/html_import)
