quill_add_fuzzer(report_summaries_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_summaries_fuzz.cpp
  DEPS fpga
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/report_summaries)
