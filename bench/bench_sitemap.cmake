hs_bench(bench_sitemap bench_sitemap.cpp DEPS hs_seo)
