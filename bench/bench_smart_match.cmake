hs_bench(bench_smart_match bench_smart_match.cpp DEPS hs_app)
