hs_bench(bench_tables bench_tables.cpp DEPS hs_model)
