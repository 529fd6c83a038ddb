#include "builder.h"
#include "zip_check.h"
#include "record.h"
#include "signature.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// An entry as its two headers describe it; a lie is a field changed.
struct Entry {
    std::string name;
    std::string data;
    uint32_t size;       // as listed, in the local header and the central directory
    uint32_t local_size; // the local header's alone
    uint32_t crc;
    uint16_t method = 0; // stored
    uint16_t flags = 0;
    bool streamed = false; // its CRC and compressed size in the local header 0, as Info-ZIP streams
    uint8_t system = 3;    // Unix
    uint32_t attributes = 0100644u << 16;
    std::string extra{};   // in both headers
    std::string comment{}; // in the central directory's
};

// The CRC-32 of the zip format, one bit at a time. Empty data gives 0, the inverted start value.
uint32_t Crc32(const std::string &data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : data) {
        crc ^= byte;
        // The mask is all ones when the lowest bit is 1 and zero otherwise, so the polynomial is
        // mixed in just for the bits that are shifted out as 1.
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

Entry File(const std::string &name, const std::string &data)
{
    const auto size = static_cast<uint32_t>(data.size());
    // Both sizes and the CRC come from the data, so an entry is truthful until a case changes it;
    // the fields not given here keep their defaults.
    return Entry{name, data, size, size, Crc32(data)};
}

// Appends the low BYTES bytes of VALUE, lowest first, as zip and deflate store numbers: 2000 in 2
// bytes becomes D0 07. Higher bits are dropped without notice.
void Put(std::string *zip, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        zip->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Deflated as one stored block, so that its listed size can lie while its
// two sizes stay consistent: a stored entry whose sizes differ is itself
// damaged, which libzip 1.11 refuses at open.
Entry Deflated(Entry entry)
{
    // The block's length field has 16 bits, so the data must stay within 65535 bytes. The sizes
    // and the CRC are left alone because they describe the unpacked data.
    const auto length = static_cast<uint32_t>(entry.data.size());
    std::string block(1, '\x01'); // the last block, stored
    Put(&block, length, 2);
    // Deflate wants the complement after the length: 2000 is 0x07D0, so 0xF82F follows. With these
    // five bytes in front, the data is 2005 bytes long.
    Put(&block, ~length & 0xFFFFu, 2);
    entry.data = block + entry.data;
    entry.method = 8;
    return entry;
}

// With the 12 bytes that traditional encryption puts before the data.
Entry Encrypted(Entry entry)
{
    // The twelve bytes are filler and the data stays plain: bit 0 of the flags is what declares
    // the entry encrypted.
    entry.data = std::string(12, 'K') + entry.data;
    entry.flags = 1;
    return entry;
}

// The zip's bytes as Info-ZIP lays them out: each local header and its
// data, the central directory, its end, and COMMENT.
std::string MakeZip(const std::vector<Entry> &entries, const std::string &comment = "")
{
    std::string zip, directory;
    for (const Entry &entry : entries) {
        const auto offset = static_cast<uint32_t>(zip.size());
        for (const bool central : {false, true}) {
            std::string &out = central ? directory : zip;
            Put(&out, central ? 0x02014b50u : 0x04034b50u, 4);
            if (central)
                Put(&out, (entry.system << 8) | 30u, 2);
            Put(&out, 20, 2);
            Put(&out, entry.flags, 2);
            Put(&out, entry.method, 2);
            Put(&out, 0x6000, 2); // 12:00
            Put(&out, 0x5B98, 2); // 2025-12-24
            Put(&out, central || !entry.streamed ? entry.crc : 0, 4);
            Put(&out, central || !entry.streamed ? static_cast<uint32_t>(entry.data.size()) : 0, 4);
            Put(&out, central ? entry.size : entry.local_size, 4);
            Put(&out, static_cast<uint32_t>(entry.name.size()), 2);
            Put(&out, static_cast<uint32_t>(entry.extra.size()), 2);
            if (central) {
                Put(&out, static_cast<uint32_t>(entry.comment.size()), 2);
                Put(&out, 0, 2); // disk
                Put(&out, 0, 2); // internal attributes
                Put(&out, entry.attributes, 4);
                Put(&out, offset, 4);
            }
            out += entry.name + entry.extra;
            if (central)
                out += entry.comment;
        }
        zip += entry.data;
        // The sizes after the data, where the flags say they follow it.
        if (entry.flags & 8) {
            Put(&zip, 0x08074b50u, 4);
            Put(&zip, entry.crc, 4);
            Put(&zip, static_cast<uint32_t>(entry.data.size()), 4);
            Put(&zip, entry.size, 4);
        }
    }
    const auto offset = static_cast<uint32_t>(zip.size());
    zip += directory;
    Put(&zip, 0x06054b50u, 4);
    Put(&zip, 0, 4);
    Put(&zip, static_cast<uint32_t>(entries.size()), 2);
    Put(&zip, static_cast<uint32_t>(entries.size()), 2);
    Put(&zip, static_cast<uint32_t>(directory.size()), 4);
    Put(&zip, offset, 4);
    Put(&zip, static_cast<uint32_t>(comment.size()), 2);
    return zip + comment;
}

// The cases change entries by index, so this order matters to them as well as to the reader: 0 is
// the program, 1 README.txt, 2 LICENSE and 3 BUILD.txt.
std::vector<Entry> Release()
{
    return {File("secstatus.exe", std::string(2000, 'M')), File("README.txt", "secstatus\r\n"),
            File("LICENSE", "MIT License\r\n"), File("BUILD.txt", "secstatus 1.0.0\r\n")};
}

// The release's entries with one change.
std::vector<Entry> ReleaseWith(const std::function<void(std::vector<Entry> &)> &change)
{
    std::vector<Entry> entries = Release();
    change(entries);
    return entries;
}

const std::string kOrder = "a release holds secstatus.exe README.txt LICENSE BUILD.txt, in that order";
const std::string kStreamed = " gives the sizes of ";
const std::string kStreamedTail = " after its data (a data descriptor, as zip writes to a pipe or with -fd), where a "
                                  "release's zip gives them before";

// COUNT more entries, named 1, 2 and so on.
void Add(std::vector<Entry> *entries, int count)
{
    for (int i = 1; i <= count; i++)
        entries->push_back(File(std::to_string(i), "x"));
}

// The title becomes part of the test's name, so it must be unique in the table and made of
// letters, digits or underscores.
struct ZipCase {
    const char *title;
    std::string zip;
    std::string refusal;
};

class ZipTest : public testing::TestWithParam<ZipCase> {};

TEST_P(ZipTest, RefusesTheHostileZip)
{
    ReleaseFiles files;
    std::string refusal;
    EXPECT_FALSE(ReadReleaseZip(GetParam().zip, "the zip", &files, &refusal));
    // Comparing the whole text makes a case fail when its zip is refused for some other reason
    // than the one it was built for.
    EXPECT_EQ(refusal, GetParam().refusal);
}

// Shared by the cases whose listed size is too small or too large and by the one whose CRC is
// wrong, where the 13 bytes listed are right.
const std::string kOverstated = " in the zip does not unpack to the ";

INSTANTIATE_TEST_SUITE_P(
    Zips, ZipTest,
    testing::Values(
        ZipCase{"Link", MakeZip(ReleaseWith([](auto &e) { e[0].attributes = 0120777u << 16; })),
                "secstatus.exe in the zip is a symbolic link, not a file"},
        ZipCase{"Folder", MakeZip(ReleaseWith([](auto &e) { e[1].attributes = (040755u << 16) | 0x10; })),
                "README.txt in the zip is a folder, not a file"},
        ZipCase{"FolderFromWindows", MakeZip(ReleaseWith([](auto &e) { e[2].system = 0, e[2].attributes = 0x10; })),
                "LICENSE in the zip is a folder, not a file"},
        ZipCase{"Device", MakeZip(ReleaseWith([](auto &e) { e[3].attributes = 020644u << 16; })),
                "BUILD.txt in the zip is not a regular file but of mode 020644"},
        ZipCase{"NoKind", MakeZip(ReleaseWith([](auto &e) { e[3].attributes = 0644u << 16; })),
                "BUILD.txt in the zip is not a regular file but of mode 000644"},
        ZipCase{"Encrypted", MakeZip(ReleaseWith([](auto &e) { e[0] = Encrypted(e[0]); })),
                "secstatus.exe in the zip is encrypted"},
        ZipCase{"Bzip2", MakeZip(ReleaseWith([](auto &e) { e[1].method = 12; })),
                "README.txt in the zip is compressed by method 12, not stored or deflated"},
        ZipCase{"Understated", MakeZip(ReleaseWith([](auto &e) {
                    e[0] = Deflated(e[0]);
                    e[0].size = e[0].local_size = 1000;
                })),
                "secstatus.exe" + kOverstated + "1000 bytes of its listing, or is damaged"},
        ZipCase{"Overstated", MakeZip(ReleaseWith([](auto &e) {
                    e[0] = Deflated(e[0]);
                    e[0].size = e[0].local_size = 3000;
                })),
                "secstatus.exe" + kOverstated + "3000 bytes of its listing, or is damaged"},
        ZipCase{"WrongCrc", MakeZip(ReleaseWith([](auto &e) { e[2].crc ^= 1; })),
                "LICENSE" + kOverstated + "13 bytes of its listing, or is damaged"},
        ZipCase{"LocalHeaderDisagrees", MakeZip(ReleaseWith([](auto &e) { e[0].size = 1000; })),
                "the zip is not a consistent zip: its local headers and its central "
                "directory disagree, or it is damaged"},
        ZipCase{"Duplicate", MakeZip(ReleaseWith([](auto &e) { e[3] = File("README.txt", "again"); })),
                "the zip holds an entry's name twice; " + kOrder},
        ZipCase{"Order", MakeZip(ReleaseWith([](auto &e) { std::swap(e[2], e[3]); })),
                "the zip holds 4 entries: \"secstatus.exe\" \"README.txt\" \"BUILD.txt\" \"LICENSE\"; " + kOrder},
        ZipCase{"Fifth", MakeZip(ReleaseWith([](auto &e) { e.push_back(File("wscapi.dll", "MZ")); })),
                "the zip holds 5 entries: \"secstatus.exe\" \"README.txt\" \"LICENSE\" \"BUILD.txt\" \"wscapi.dll\"; " +
                    kOrder},
        ZipCase{"Three", MakeZip(ReleaseWith([](auto &e) { e.pop_back(); })),
                "the zip holds 3 entries: \"secstatus.exe\" \"README.txt\" \"LICENSE\"; " + kOrder},
        ZipCase{
            "NameWithNul", MakeZip(ReleaseWith([](auto &e) { e[0].name = std::string("secstatus.exe\0\x1b[2J", 18); })),
            "the zip holds 4 entries: \"secstatus.exe \\x1B[2J\" \"README.txt\" \"LICENSE\" \"BUILD.txt\"; " + kOrder},
        // A quote in a name would close its quotes: three entries would list as four.
        ZipCase{"Quote", MakeZip(ReleaseWith([](auto &e) {
                    e.erase(e.begin());
                    e[0].name = "secstatus.exe\" \"README.txt";
                })),
                "the zip holds 3 entries: \"secstatus.exe\\\" \\\"README.txt\" \"LICENSE\" \"BUILD.txt\"; " + kOrder},
        ZipCase{"Bomb", MakeZip(ReleaseWith([](auto &e) {
                    e[0] = Deflated(e[0]);
                    e[0].size = e[0].local_size = 33554432;
                })),
                "secstatus.exe in the zip unpacks to 33554432 bytes: over the bound of 4 MiB for all four files"},
        ZipCase{"BombTogether", MakeZip(ReleaseWith([](auto &e) {
                    for (Entry &entry : e)
                        entry = Deflated(entry), entry.size = entry.local_size = 1536 * 1024;
                })),
                "LICENSE in the zip unpacks to 1572864 bytes: over the bound of 4 MiB for all four files"},
        ZipCase{"OverTheBound",
                MakeZip(ReleaseWith([](auto &e) { e[0] = File("secstatus.exe", std::string(4194304, 'M')); })),
                "the zip is over the bound of 4 MiB for a release"},
        // The names of eight entries at most, then "...".
        ZipCase{"Eight", MakeZip(ReleaseWith([](auto &e) { Add(&e, 4); })),
                "the zip holds 8 entries: \"secstatus.exe\" \"README.txt\" \"LICENSE\" \"BUILD.txt\" \"1\" \"2\" "
                "\"3\" \"4\"; " +
                    kOrder},
        ZipCase{"Nine", MakeZip(ReleaseWith([](auto &e) { Add(&e, 5); })),
                "the zip holds 9 entries: \"secstatus.exe\" \"README.txt\" \"LICENSE\" \"BUILD.txt\" \"1\" \"2\" "
                "\"3\" \"4\" ...; " +
                    kOrder},
        // Sizes after the data, as Info-ZIP gives them, on an entry after the first.
        ZipCase{"Streamed", MakeZip(ReleaseWith([](auto &e) { e[1].flags = 8, e[1].streamed = true; })),
                "the zip" + kStreamed + "\"README.txt\"" + kStreamedTail},
        // The last entry, the central directory walked past extra fields and
        // comments to it, the end record found before the zip's comment.
        ZipCase{"StreamedLast",
                MakeZip(ReleaseWith([](auto &e) {
                            for (int i = 0; i < 3; i++)
                                e[i].extra = std::string("UT\5\0\1\0\0\0\0", 9),
                                e[i].comment = "entry " + std::to_string(i);
                            e[3].flags = 0x808, e[3].streamed = true;
                        }),
                        std::string(300, 'c')),
                "the zip" + kStreamed + "\"BUILD.txt\"" + kStreamedTail},
        // Whether the headers agree or not, as a zipper that can seek back
        // writes them.
        ZipCase{"DescriptorTheHeadersAgreeOn", MakeZip(ReleaseWith([](auto &e) { e[0].flags = 8; })),
                "the zip" + kStreamed + "\"secstatus.exe\"" + kStreamedTail},
        // Info-ZIP marks an encrypted entry as streamed too.
        ZipCase{"EncryptedAndStreamed", MakeZip(ReleaseWith([](auto &e) { e[0] = Encrypted(e[0]), e[0].flags = 9; })),
                "secstatus.exe in the zip is encrypted"},
        ZipCase{"NotAZip", "MZ and no zip", "cannot read the zip as a zip: Not a zip archive"},
        ZipCase{"Empty", "", "the zip holds 0 entries; " + kOrder}),
    [](const testing::TestParamInfo<ZipCase> &info) { return std::string(info.param.title); });

TEST(ReadReleaseZip, AcceptsTheReleaseAndGivesItsBytes)
{
    // System 0 is DOS: its entries carry the archive flag 0x20 and no Unix mode, and must be
    // accepted all the same.
    for (const uint8_t system : {3, 0}) {
        std::vector<Entry> entries = Release();
        for (Entry &entry : entries)
            entry.system = system, entry.attributes = system == 0 ? 0x20 : entry.attributes;
        ReleaseFiles files;
        std::string refusal;
        ASSERT_TRUE(ReadReleaseZip(MakeZip(entries), "the zip", &files, &refusal)) << refusal;
        for (size_t i = 0; i < entries.size(); i++)
            EXPECT_EQ(files.bytes[i], entries[i].data);
        EXPECT_EQ(files.total, 2000u + 11 + 13 + 17);
    }
}

// What the fixtures that lie about a deflated entry's size rest on.
TEST(ReadReleaseZip, UnpacksADeflatedEntry)
{
    std::vector<Entry> entries = Release();
    // Kept before Deflated puts its block header in front, as the unpacked bytes must equal the
    // plain ones.
    const std::string exe = entries[0].data;
    entries[0] = Deflated(entries[0]);
    ReleaseFiles files;
    std::string refusal;
    ASSERT_TRUE(ReadReleaseZip(MakeZip(entries), "the zip", &files, &refusal)) << refusal;
    EXPECT_EQ(files.bytes[0], exe);
}

// What Info-ZIP's zip 3.0 writes to a pipe, `zip -X - secstatus.exe
// README.txt LICENSE BUILD.txt | cat`, and byte for byte with `zip -X -fd`:
// its local headers give the size but neither the CRC nor the compressed
// size, which follow each entry's data.
TEST(ReadReleaseZip, RefusesAZipStreamedByZip)
{
    const std::string zip = Contents(CHECKER_CORPUS "/zip/streamed.zip");
    ASSERT_EQ(zip.size(), 533u);
    ReleaseFiles files;
    std::string refusal;
    EXPECT_FALSE(ReadReleaseZip(zip, "the zip", &files, &refusal));
    EXPECT_EQ(refusal, "the zip" + kStreamed + "\"secstatus.exe\"" + kStreamedTail);
}

// The files are made new: a link already in the folder is not followed.
TEST(ZipCommand, WritesNoFileThroughALink)
{
    // mkdtemp writes the folder's real name over the X's, so this must be an array that can be
    // changed.
    char folder[] = "/tmp/zip_test.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string zip = std::string(folder) + "/release.zip", out = std::string(folder) + "/out";
    const std::string target = std::string(folder) + "/target";
    // The temporary stream is closed at the end of the statement, so the zip is complete on disk
    // before the command reads it.
    std::ofstream(zip, std::ios::binary) << MakeZip(Release());
    std::ofstream(target) << "kept";
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    ASSERT_EQ(symlink(target.c_str(), (out + "/README.txt").c_str()), 0);
    std::string arguments[] = {zip, out};
    char *argv[] = {arguments[0].data(), arguments[1].data()};
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZipCommand(2, argv), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot write " + out + "/README.txt: File exists\n");
    std::ifstream kept(target);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "kept");
    // The program comes before README.txt and so has been written. Removing out succeeds only if
    // it is empty by then, which shows that LICENSE and BUILD.txt were not written after the
    // failure.
    for (const char *name : {"/out/secstatus.exe", "/out/README.txt", "/out", "/target", "/release.zip"})
        EXPECT_EQ(remove((std::string(folder) + name).c_str()), 0) << name;
    EXPECT_EQ(rmdir(folder), 0);
}

// A named pipe is refused at once, not waited on for a writer, by each
// command that reads a file from outside.
TEST(ReadBounded, RefusesAPipe)
{
    char folder[] = "/tmp/zip_test.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string pipe = std::string(folder) + "/release.zip";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    std::string out = folder;
    char *zip_argv[] = {pipe.data(), out.data()};
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZipCommand(2, zip_argv), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), pipe + " is not a file that can be read\n");
    char *signature_argv[] = {pipe.data()};
    testing::internal::CaptureStderr();
    EXPECT_EQ(SignatureCommand(1, signature_argv), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "the program: " + pipe + " is not a file that can be read\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(RecordCommand(1, signature_argv), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), pipe + " is not a file that can be read\n");
    EXPECT_EQ(remove(pipe.c_str()), 0);
    EXPECT_EQ(rmdir(folder), 0);
}

} // namespace
