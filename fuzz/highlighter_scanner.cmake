hs_fuzz(highlighter_scanner highlighter_scanner.cpp DEPS hs_tools)
