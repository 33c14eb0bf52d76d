hs_fuzz(link_relativizer link_relativizer.cpp DEPS hs_results)
if(HS_FUZZ)
  # Coverage feedback from the relativizer and the archive names, not only from the target's own file.
  target_compile_options(hs_results PRIVATE -fsanitize=fuzzer-no-link)
  target_compile_options(hs_model PRIVATE -fsanitize=fuzzer-no-link)
endif()
