#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

// A parameterised test is named after its case's `name`: the words in CamelCase, everything but ASCII
// letters and digits dropped ("same path, extensions differ" -> "SamePathExtensionsDiffer"). Without
// it the test runner names a case by its index and prints its bytes, which change from build to build.
inline std::string caseName(std::string_view text)
{
    std::string out;
    bool wordStart = true;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || !std::isalnum(c)) {
            wordStart = true;
            continue;
        }
        out += wordStart ? char(std::toupper(c)) : ch;
        wordStart = false;
    }
    return out;
}

// The name generator for INSTANTIATE_TEST_SUITE_P over cases with a `name` field.
struct ByCaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &info) const
    {
        return caseName(info.param.name);
    }
};
