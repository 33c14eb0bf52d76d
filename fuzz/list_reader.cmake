hs_fuzz(list_reader list_reader.cpp DEPS hs_parsing)
