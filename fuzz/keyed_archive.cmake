hs_fuzz(keyed_archive keyed_archive.cpp DEPS hs_platform)
if(HS_FUZZ)
  # Coverage feedback has to come from the reader in hs_platform, not only from the target's own file.
  target_compile_options(hs_platform PRIVATE -fsanitize=fuzzer-no-link)
endif()
