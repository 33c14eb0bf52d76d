hs_bench(bench_model bench_model.cpp DEPS hs_model)
