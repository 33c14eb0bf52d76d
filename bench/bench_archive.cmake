hs_bench(bench_archive bench_archive.cpp DEPS hs_platform)
