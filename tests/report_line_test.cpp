// In-process tests of the line writer: conversion to the locale's code page,
// the cut at the line limit, and the line end on a redirected stream.
#include <fcntl.h>
#include <io.h>
#include <locale.h>
#include <stdio.h>

#include <gtest/gtest.h>

#include <string>

#include "repeated_text.h"
#include "report_line.h"

namespace {

std::string Converted(const wchar_t *text, size_t size = LINE_BUFFER_SIZE)
{
    std::string buffer(size, '\x7f');
    LocaleText(text, &buffer[0], size);
    return buffer.c_str();
}

class LocaleTest : public ::testing::Test {
protected:
    void TearDown() override { setlocale(LC_ALL, "C"); }
};

struct Conversion {
    const wchar_t *text;
    const char *bytes;
};

TEST_F(LocaleTest, ChineseLocaleConvertsEachCharacterOrMarksIt)
{
    ASSERT_NE(setlocale(LC_ALL, "chs"), nullptr);
    const Conversion cases[] = {
        {L"Defender", "Defender"},
        {L"\x4e2d\x6587", "\xD6\xD0\xCE\xC4"},
        {L"Caf\x00e9", "Caf\xA8\xA6"},    // in GBK; code page 1252 would give 0xE9
        {L"x\x0080", "x?"},               // just past ASCII, and not in code page 936
        {L"x\xd55cy", "x?y"},             // Hangul is not in code page 936
        {L"a\U0001F600b", "a?b"},         // a pair is one character
        {L"\xde00\xd83dx\xd83d", "??x?"}, // lone surrogates, the last at the end
        {L"Ab\0cd", "Ab"},
        {L"", ""},
        {nullptr, "(null)"},
    };
    for (const Conversion &conversion : cases)
        EXPECT_EQ(Converted(conversion.text), conversion.bytes);
}

TEST_F(LocaleTest, FallbackLocaleKeepsLatin1AndMarksTheRest)
{
    setlocale(LC_ALL, "C");
    const Conversion cases[] = {
        {L"Caf\x00e9", "Caf\xE9"}, {L"\x00ff\x0080", "\xFF\x80"},
        {L"\x0152\x20ac", "??"}, // code page 1252 would give 0x8C 0x80
        {L"\x4e2d", "?"},          {L"a\U0001F600b", "a?b"},
        {nullptr, "(null)"},
    };
    for (const Conversion &conversion : cases)
        EXPECT_EQ(Converted(conversion.text), conversion.bytes);
}

TEST_F(LocaleTest, ConversionStopsAtTheLastWholeCharacterThatFits)
{
    ASSERT_NE(setlocale(LC_ALL, "chs"), nullptr);
    EXPECT_EQ(Converted(L"\x4e2d\x4e2d", 4), "\xD6\xD0");
    EXPECT_EQ(Converted(L"x\x4e2d\x4e2d", 4), "x\xD6\xD0");
    EXPECT_EQ(Converted(L"abc", 3), "ab");
    EXPECT_EQ(Converted(L"a\xd83d\xde00", 3), "a?");
    char untouched = 'x';
    LocaleText(L"abc", &untouched, 0);
    EXPECT_EQ(untouched, 'x');
}

// Runs PrintLine with standard output sent to a file in text mode, as a
// redirected report is, and returns the file's bytes.
template <typename... Arguments> std::string Printed(const char *format, Arguments... arguments)
{
    const char path[] = "report_line_test.out";
    fflush(stdout);
    int saved = _dup(1);
    int file = _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT, 0600);
    _dup2(file, 1);
    PrintLine(format, arguments...);
    fflush(stdout);
    _dup2(saved, 1);
    _close(saved);
    _close(file);
    std::string bytes;
    FILE *written = fopen(path, "rb");
    for (int c = fgetc(written); c != EOF; c = fgetc(written))
        bytes += (char)c;
    fclose(written);
    remove(path);
    return bytes;
}

TEST_F(LocaleTest, PrintsTheFormatAsWrittenWithOneLineEnd)
{
    ASSERT_NE(setlocale(LC_ALL, "chs"), nullptr);
    EXPECT_EQ(Printed("Sec. Software Status:"), "Sec. Software Status:\r\n");
    EXPECT_EQ(Printed("\t%s: %s (%s)", "100% %s %n", "enabled", "AV"), "\t100% %s %n: enabled (AV)\r\n");
    EXPECT_EQ(Printed("%s", ""), "\r\n");
}

TEST_F(LocaleTest, CutsALongLineAtTheLastWholeCharacter)
{
    ASSERT_NE(setlocale(LC_ALL, "chs"), nullptr);
    std::string fits(4095, 'a');
    EXPECT_EQ(Printed("%s", fits.c_str()), fits + "\r\n");
    EXPECT_EQ(Printed("%sb", fits.c_str()), fits + "\r\n");
    std::string chinese = Repeat(zhong, 2048);
    EXPECT_EQ(Printed("%s", chinese.c_str()), Repeat(zhong, 2047) + "\r\n");
    EXPECT_EQ(Printed("x%s", chinese.c_str()), "x" + Repeat(zhong, 2047) + "\r\n");
    EXPECT_EQ(Printed("xy%s", chinese.c_str()), "xy" + Repeat(zhong, 2046) + "\r\n");
}

TEST_F(LocaleTest, FallbackLocaleCutsAtTheByteLimit)
{
    setlocale(LC_ALL, "C");
    std::string latin(5000, '\xD6');
    EXPECT_EQ(Printed("%s", latin.c_str()), std::string(4095, '\xD6') + "\r\n");
}

} // namespace
