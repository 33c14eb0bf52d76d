hs_fuzz(html_parser html_parser.cpp DEPS hs_parsing)
if(HS_FUZZ)
  # Coverage feedback has to come from the parser in hs_parsing, not only from the target's own file.
  target_compile_options(hs_parsing PRIVATE -fsanitize=fuzzer-no-link)
endif()
