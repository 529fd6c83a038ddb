#include "builder.h"
#include "pe.h"
#include "signature.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Program() with an optional header of SIZE bytes that lists LISTED data
// directories, its one section's entry moved to follow it.
std::string WithDirectories(uint32_t listed, uint16_t size)
{
    std::string program = Program();
    const std::string section = program.substr(kOptionalAt + 240, 40);
    program.replace(kOptionalAt + 240, 40, std::string(40, '\0'));
    program.replace(kOptionalAt + size, 40, section);
    SetWord(&program, 0x54, size, 2);
    SetWord(&program, kOptionalAt + 108, listed);
    return program;
}

struct Directories {
    const char *title;
    uint32_t listed;
    uint16_t size;
    std::string why; // empty when the certificate table is read
};

class DirectoriesTest : public testing::TestWithParam<Directories> {};

// Signed, so that a table that is read holds the very signature attached.
TEST_P(DirectoriesTest, ReadsTheCertificateTableWhereWindowsDoes)
{
    const std::string program = WithDirectories(GetParam().listed, GetParam().size);
    const std::string der = Encoded(Sign(program, Recipe{}).get());
    const std::string file = AttachDer(program, der);
    // Seeds of the signature's fuzz target, as signature_test's programs are.
    WriteSeed(std::string("Directories") + GetParam().title, file);
    PeFile pe;
    std::string why;
    EXPECT_EQ(ReadPe(file, &pe, &why), GetParam().why.empty());
    EXPECT_EQ(why, GetParam().why);
    if (GetParam().why.empty()) {
        EXPECT_EQ(pe.signature, der);
        std::string report, der_out;
        EXPECT_EQ(CheckProgram(file, nullptr, ThePki().time + 60, &report, &why, &der_out), kSigned) << why;
    }
}

const std::string kShort = "not a Windows program (its optional header of ";

// The format defines 16 directories; a header may list more, and Windows
// reads the first 16 of them. The fifth is the certificate table's.
INSTANTIATE_TEST_SUITE_P(
    Headers, DirectoriesTest,
    testing::Values(
        Directories{"Sixteen", 16, 240, ""}, Directories{"SeventeenListedSixteenThere", 17, 240, ""},
        Directories{"SeventeenThere", 17, 248, ""}, Directories{"AllOnesListed", 0xFFFFFFFF, 240, ""},
        Directories{"FiveThere", 5, 152, ""},
        Directories{"FiveListedFourThere", 5, 151, kShort + "151 bytes has room for 4 data directories, and lists 5)"},
        Directories{"SixteenListedFifteenThere", 16, 239,
                    kShort + "239 bytes has room for 15 data directories, and lists 16)"},
        Directories{"SeventeenListedFifteenThere", 17, 232,
                    kShort + "232 bytes has room for 15 data directories, and lists 17)"},
        Directories{"NoRoomAtAll", 16, 100, kShort + "100 bytes has room for 0 data directories, and lists 16)"},
        Directories{"Four", 4, 240, "not a Windows program (its optional header has no certificate table entry)"}),
    [](const testing::TestParamInfo<Directories> &info) { return std::string(info.param.title); });

struct Short {
    const char *title;
    std::string file;
    std::string why;
};

class ShortFileTest : public testing::TestWithParam<Short> {};

TEST_P(ShortFileTest, SaysWhatItLacks)
{
    PeFile pe;
    std::string why;
    EXPECT_FALSE(ReadPe(GetParam().file, &pe, &why));
    EXPECT_EQ(why, GetParam().why);
}

// The MZ header is 64 bytes; the PE header's fields reach 136 bytes into it.
INSTANTIATE_TEST_SUITE_P(Files, ShortFileTest,
                         testing::Values(Short{"Empty", "", "not a Windows program (no MZ header)"},
                                         Short{"TwoBytes", "MZ", "not a Windows program (shorter than its MZ header)"},
                                         Short{"TwoOtherBytes", "PK", "not a Windows program (no MZ header)"},
                                         Short{"ShorterThanItsMzHeader", "MZ" + std::string(61, '\0'),
                                               "not a Windows program (shorter than its MZ header)"},
                                         Short{"MzHeaderAlone", "MZ" + std::string(62, '\0'),
                                               "not a Windows program (its PE header lies outside the file)"},
                                         Short{"PeHeaderCut", Program().substr(0, kOptionalAt + 111),
                                               "not a Windows program (its PE header lies outside the file)"},
                                         Short{"PeHeaderWhole", Program().substr(0, kOptionalAt + 112),
                                               "not a Windows program (its headers lie outside the file)"}),
                         [](const testing::TestParamInfo<Short> &info) { return std::string(info.param.title); });

// A real signed program, its signature attached again by WithSignature,
// is its very bytes: the CheckSum that Microsoft's tools wrote among them
// (the file's 16-bit words, the carries folded in, plus its length).
TEST(WithSignature, GivesARealProgramItsOwnBytes)
{
    const std::string file = Contents(std::string(CHECKER_REAL_PROGRAMS) + "/conpty.dll");
    PeFile pe;
    std::string why;
    ASSERT_TRUE(ReadPe(file, &pe, &why)) << why;
    EXPECT_EQ(WithSignature(file, pe, pe.signature), file);
}

} // namespace
