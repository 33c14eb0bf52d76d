#pragma once

#include <string>

namespace parsingtest {

// A test case name for a parameterised suite, made from the case's own description so that the name
// stays readable and stable: letters and digits are kept, every run of other characters becomes one '_'.
inline std::string caseName(const char *description)
{
    std::string name;
    for (const char *p = description; *p; ++p) {
        const char c = *p;
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (keep)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

}  // namespace parsingtest
