#include "show.h"
#include "unicode_escaped.h"

#include <gtest/gtest.h>

#include <iterator>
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
    testing::Values(
        Shown{"Ascii", "CN=secstatus test signer", "CN=secstatus test signer"},
        Shown{"Chinese", "北京星辰软件有限公司", "北京星辰软件有限公司"}, Shown{"Backslash", "a\\xE5b", "a\\\\xE5b"},
        Shown{"Controls", std::string("a\r\n\t\x1b[8m\x7f\0z", 11), "a\\x0D\\x0A\\x09\\x1B[8m\\x7F\\x00z"},
        Shown{"C1", "a\xC2\x85z", "a\\u{0085}z"}, Shown{"Bidi", "a\xE2\x80\xAEz\xE2\x81\xA6", "a\\u{202E}z\\u{2066}"},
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
              "a\\u{FE0F}\\u{034F}\\u{3164}\\u{115F}\\u{FFA0}\\u{E0100}z"},
        // What draws as a blank, each beside a neighbour that draws.
        Shown{"BrailleBlank", "a\xE2\xA0\x80z", "a\\u{2800}z"}, Shown{"BrailleDot", "a\xE2\xA0\x81z", "a\xE2\xA0\x81z"},
        Shown{"FullBlank", "a\xF0\x93\x91\x81z", "a\\u{13441}z"},
        Shown{"NullNotehead", "a\xF0\x9D\x85\x99z", "a\\u{1D159}z"},
        Shown{"KhitanFiller", "a\xF0\x96\xBF\xA4z", "a\\u{16FE4}z"},
        Shown{"HangulJungseongFiller", "a\xE1\x85\xA0z", "a\\u{1160}z"},
        Shown{"HangulJungseong", "a\xE1\x85\xA1z", "a\xE1\x85\xA1z"}, Shown{"EnQuad", "a\xE2\x80\x80z", "a\\u{2000}z"},
        Shown{"HairSpace", "a\xE2\x80\x8Az", "a\\u{200A}z"}, Shown{"Hyphen", "a\xE2\x80\x90z", "a\xE2\x80\x90z"},
        Shown{"MathSpace", "a\xE2\x81\x9Fz", "a\\u{205F}z"}, Shown{"OneSpace", " ", " "},
        // Private use, in the BMP and planes 15 and 16, at each end.
        Shown{"PrivateUseFirst", "a\xEE\x80\x80z", "a\\u{E000}z"},
        Shown{"PrivateUseLast", "a\xEF\xA3\xBFz", "a\\u{F8FF}z"},
        Shown{"CompatibilityIdeograph", "a\xEF\xA4\x80z", "a\xEF\xA4\x80z"},
        Shown{"PlaneFifteen", "a\xF3\xB0\x80\x80z", "a\\u{F0000}z"},
        Shown{"PlaneFifteenLast", "a\xF3\xBF\xBF\xBDz", "a\\u{FFFFD}z"},
        Shown{"PlaneSixteen", "a\xF4\x80\x80\x80z", "a\\u{100000}z"},
        Shown{"PlaneSixteenLast", "a\xF4\x8F\xBF\xBDz", "a\\u{10FFFD}z"},
        // Noncharacters, and the characters on either side of U+FDD0-FDEF.
        Shown{"BeforeNoncharacters", "a\xEF\xB7\x8Fz", "a\xEF\xB7\x8Fz"},
        Shown{"NoncharacterFirst", "a\xEF\xB7\x90z", "a\\u{FDD0}z"},
        Shown{"NoncharacterLast", "a\xEF\xB7\xAFz", "a\\u{FDEF}z"},
        Shown{"AfterNoncharacters", "a\xEF\xB7\xB0z", "a\xEF\xB7\xB0z"}, Shown{"FFFE", "a\xEF\xBF\xBEz", "a\\u{FFFE}z"},
        Shown{"FFFF", "a\xEF\xBF\xBFz", "a\\u{FFFF}z"}, Shown{"PlaneOneFFFE", "a\xF0\x9F\xBF\xBEz", "a\\u{1FFFE}z"},
        Shown{"LastCodePoint", "a\xF4\x8F\xBF\xBFz", "a\\u{10FFFF}z"},
        // Unassigned in Unicode 15.0 (U+2EBF0 is 15.1's), beside assigned ones.
        Shown{"Unassigned", "a\xCD\xB8z", "a\\u{0378}z"}, Shown{"Assigned", "a\xCD\xB7z", "a\xCD\xB7z"},
        Shown{"AssignedIn15", "a\xF0\x9F\xAB\xA8z", "a\xF0\x9F\xAB\xA8z"},
        Shown{"AssignedAfter15", "a\xF0\xAE\xAF\xB0z", "a\\u{2EBF0}z"},
        // Tags, which spell hidden ASCII: U+E0041 is a hidden "A".
        Shown{"TagA", "a\xF3\xA0\x81\x81z", "a\\u{E0041}z"},
        Shown{"LanguageTag", "a\xF3\xA0\x80\x81z", "a\\u{E0001}z"}),
    [](const testing::TestParamInfo<Shown> &info) { return std::string(info.param.title); });

// ShowText finds a code point by halving the table: its ranges must be
// sorted, and each must end before the next begins.
TEST(ShowText, TableIsSortedAndDisjoint)
{
    for (size_t i = 0; i < std::size(kEscapedRanges); i++) {
        EXPECT_LE(kEscapedRanges[i][0], kEscapedRanges[i][1]) << i;
        if (i > 0) {
            EXPECT_LT(kEscapedRanges[i - 1][1] + 1, kEscapedRanges[i][0]) << i;
        }
    }
}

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
