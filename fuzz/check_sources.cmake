# The checks the fuzz targets run, listed once for the fuzz build and for the suite's replay.
set(QV_FUZZ_CHECK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/check_failed.cc
  ${CMAKE_CURRENT_LIST_DIR}/scanner_checks.cc
  ${CMAKE_CURRENT_LIST_DIR}/text_arena_checks.cc
  ${CMAKE_CURRENT_LIST_DIR}/unhex_checks.cc
  ${CMAKE_CURRENT_LIST_DIR}/url_checks.cc)

# The link records' and the archive reader's checks link the real reportLinks, so they build
# into binaries of their own.
set(QV_FUZZ_LINK_CHECK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/check_failed.cc
  ${CMAKE_CURRENT_LIST_DIR}/link_records_checks.cc
  ${CMAKE_CURRENT_LIST_DIR}/warc_checks.cc)

# The browser tokenizer's checks define their own reportLinks too.
set(QV_FUZZ_BROWSER_CHECK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/check_failed.cc
  ${CMAKE_CURRENT_LIST_DIR}/browser_checks.cc)
