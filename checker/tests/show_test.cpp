#include "show.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct Shown {
    const char *title;
    std::string text;
    std::string shown;
};

class ShowTest : public testing::TestWithParam<Shown> {};

TEST_P(ShowTest, ShowsTheTextSafely)
{
    EXPECT_EQ(ShowText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShowTest,
    testing::Values(Shown{"Ascii", "CN=secstatus test signer", "CN=secstatus test signer"},
                    Shown{"Chinese", "北京星辰软件有限公司", "北京星辰软件有限公司"},
                    Shown{"Backslash", "a\\xE5b", "a\\\\xE5b"},
                    Shown{"Controls", std::string("a\r\n\t\x1b[8m\x7f\0z", 11), "a\\x0D\\x0A\\x09\\x1B[8m\\x7F\\x00z"},
                    Shown{"C1", "a\xC2\x85z", "a\\u{0085}z"},
                    Shown{"Bidi", "a\xE2\x80\xAEz\xE2\x81\xA6", "a\\u{202E}z\\u{2066}"},
                    Shown{"ZeroWidth", "a\xE2\x80\x8B\xEF\xBB\xBFz", "a\\u{200B}\\u{FEFF}z"},
                    Shown{"Separators", "a\xE2\x80\xA8z", "a\\u{2028}z"}, Shown{"NotUtf8", "a\xE5\x8C", "a\\xE5\\x8C"},
                    Shown{"Overlong", "\xC0\xAF\xE0\x80\xAF", "\\xC0\\xAF\\xE0\\x80\\xAF"},
                    Shown{"Surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
                    Shown{"BeyondUnicode", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
                    Shown{"Astral", "\xF0\x9F\x94\x92", "\xF0\x9F\x94\x92"},
                    // Spaces that look like ASCII's, and what draws nothing at all:
                    // a variation selector, the grapheme joiner, Hangul fillers, tags.
                    Shown{"Spaces", "g\xC2\xA0h\xE2\x80\x83i\xE2\x80\xAFj\xE3\x80\x80k\xE1\x9A\x80",
                          "g\\u{00A0}h\\u{2003}i\\u{202F}j\\u{3000}k\\u{1680}"},
                    Shown{"Ignorable", "a\xEF\xB8\x8F\xCD\x8F\xE3\x85\xA4\xE1\x85\x9F\xEF\xBE\xA0\xF3\xA0\x84\x80z",
                          "a\\u{FE0F}\\u{034F}\\u{3164}\\u{115F}\\u{FFA0}\\u{E0100}z"}),
    [](const testing::TestParamInfo<Shown> &info) { return std::string(info.param.title); });

// The escapes read back to the bytes, so different texts never show alike:
// every text of up to two bytes shows differently from every other.
TEST(ShowText, NoTwoTextsShowAlike)
{
    std::set<std::string> seen;
    size_t texts = 0;
    for (int first = -1; first < 256; first++) {
        for (int second = -1; second < 256; second++) {
            std::string text;
            if (first >= 0)
                text += static_cast<char>(first);
            if (second >= 0)
                text += static_cast<char>(second);
            seen.insert(ShowText(text));
            texts++;
        }
    }
    EXPECT_EQ(seen.size() + 256, texts); // 256 ways of spelling each single byte
}

} // namespace
