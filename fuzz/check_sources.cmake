# The checks the fuzz targets run, listed once for the fuzz build and for the suite's replay.
set(QV_FUZZ_CHECK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/check_failed.cc
  ${CMAKE_CURRENT_LIST_DIR}/scanner_checks.cc
  ${CMAKE_CURRENT_LIST_DIR}/text_arena_checks.cc
  ${CMAKE_CURRENT_LIST_DIR}/unhex_checks.cc)
