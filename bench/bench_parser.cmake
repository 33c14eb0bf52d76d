pkg_check_modules(GUMBO IMPORTED_TARGET gumbo)
if(GUMBO_FOUND)
  # gumbo is a yardstick for the benchmark only; nothing else links it.
  hs_bench(bench_parser bench_parser.cpp DEPS hs_parsing PkgConfig::GUMBO)
endif()
