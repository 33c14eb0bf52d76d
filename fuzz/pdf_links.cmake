hs_fuzz(pdf_links pdf_links.cpp DEPS hs_parsing)
