hs_bench(bench_match_score bench_match_score.cpp DEPS hs_app)
