hs_fuzz(html_parser html_parser.cpp DEPS hs_parsing)
# The snapshot the parsing tests compare the two scanners by.
foreach(target fuzz_html_parser fuzz_html_parser_replay)
  if(TARGET ${target})
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/parsing/ParseSnapshot.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/parsing)
  endif()
endforeach()
if(HS_FUZZ)
  # Coverage feedback has to come from the parser in hs_parsing, not only from the target's own file.
  target_compile_options(hs_parsing PRIVATE -fsanitize=fuzzer-no-link)
endif()
