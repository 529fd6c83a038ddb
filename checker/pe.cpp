#include "pe.h"

#include "der.h"
#include "fail.h"
#include "words.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

void SetWord(std::string *file, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; i++)
        (*file)[at + i] = static_cast<char>(value >> (8 * i));
}

// The PE CheckSum: FILE's 16-bit little-endian words, its CheckSum's as
// zero, added with each carry folded back in, plus FILE's length.
uint32_t Checksum(std::string_view file, size_t checksum_at)
{
    uint32_t sum = 0;
    for (size_t at = 0; at < file.size(); at += 2) {
        if (at == checksum_at || at == checksum_at + 2)
            continue;
        sum += Word(file, at, at + 1 < file.size() ? 2 : 1);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return sum + static_cast<uint32_t>(file.size());
}

// The certificate table at TABLE_AT, ending the file: one WIN_CERTIFICATE
// whose DER ends within 7 bytes of zeros of the table's end.
bool ReadCertificateTable(std::string_view file, PeFile *pe, std::string *why)
{
    const std::string_view table = file.substr(pe->table_at, pe->table_size);
    if (table.size() < 8)
        return Fail(why, "its certificate table is too short for a certificate");
    // This length counts the 8-byte header too, but not the zeros that align the entry.
    const uint32_t length = Word(table, 0, 4);
    if (Word(table, 4, 2) != 0x0200)
        return Fail(why, "its certificate is not of revision 2.0");
    if (Word(table, 6, 2) != 2)
        return Fail(why, "its certificate is not a PKCS#7 signature");
    // The length rounded up to 8 must be the whole table: 1001 fits only a table of 1008 bytes, so
    // a second certificate has no room.
    if (length < 8 || length > table.size() || (length + 7) / 8 * 8 != table.size())
        return Fail(why,
                    "its certificate's length does not fill the certificate table (one certificate, 8-byte aligned)");
    Der der;
    if (!ReadDer(table.substr(8), &der) || der.tag != 0x30 || der.whole.size() > length - 8)
        return Fail(why, "its certificate holds no signature in DER within its length");
    // Starts where the DER ends, not where the length does, so slack inside the length is checked
    // as well.
    const std::string_view padding = table.substr(8 + der.whole.size());
    if (padding.find_first_not_of('\0') != std::string_view::npos)
        return Fail(why, "its certificate table holds bytes other than zeros after the signature");
    if (padding.size() > 7)
        return Fail(why, "its certificate table holds more than 7 bytes after the signature");
    // A view into FILE, which must outlive it.
    pe->signature = der.whole;
    return true;
}

} // namespace

bool ReadPe(std::string_view file, PeFile *pe, std::string *why)
{
    *pe = PeFile{};
    if (file.substr(0, 2) != "MZ")
        return Fail(why, "not a Windows program (no MZ header)");
    if (file.size() < 64)
        return Fail(why, "not a Windows program (shorter than its MZ header)");
    const size_t header = Word(file, 60, 4);
    // Signature, COFF header, the optional header up to its directories.
    if (header > file.size() || file.size() - header < 24 + 112)
        return Fail(why, "not a Windows program (its PE header lies outside the file)");
    if (file.substr(header, 4) != std::string_view("PE\0\0", 4))
        return Fail(why, "not a Windows program (no PE signature)");
    const size_t optional = header + 24;
    if (Word(file, optional, 2) != 0x20B)
        return Fail(why, "not a 64-bit Windows program (its optional header is not PE32+)");
    const size_t sections = Word(file, header + 6, 2);
    const size_t optional_size = Word(file, header + 20, 2);
    // The format defines 16 directories and Windows reads no more, however
    // many the header lists; those it reads must lie in the optional header.
    const size_t listed = Word(file, optional + 108, 4);
    const size_t directories = std::min<size_t>(listed, 16);
    const size_t room = optional_size < 112 ? 0 : (optional_size - 112) / 8;
    if (directories < 5)
        return Fail(why, "not a Windows program (its optional header has no certificate table entry)");
    if (room < directories)
        return Fail(why, "not a Windows program (its optional header of " + std::to_string(optional_size) +
                             " bytes has room for " + std::to_string(room) + " data directories, and lists " +
                             std::to_string(listed) + ")");
    const size_t section_table = optional + optional_size;
    const size_t headers_size = Word(file, optional + 60, 4);
    if (section_table > file.size() || (file.size() - section_table) / 40 < sections ||
        headers_size < section_table + 40 * sections || headers_size > file.size())
        return Fail(why, "not a Windows program (its headers lie outside the file)");
    pe->checksum_at = optional + 64;
    pe->directory_at = optional + 112 + 4 * 8;
    pe->table_at = Word(file, pe->directory_at, 4);
    pe->table_size = Word(file, pe->directory_at + 4, 4);
    if (pe->table_at == 0 && pe->table_size == 0)
        return true;
    // Authenticode hashes the headers, then each section's bytes in the
    // order they lie, then what follows them; the digest here hashes the
    // file as it lies. The two agree, and no byte goes unsigned, only when
    // the sections follow the headers and one another end to end.
    std::vector<std::pair<size_t, size_t>> raw; // each section's offset and size
    for (size_t i = 0; i < sections; i++) {
        const size_t entry = section_table + 40 * i;
        const size_t size = Word(file, entry + 16, 4);
        const size_t at = Word(file, entry + 20, 4);
        if (size != 0 && (at > file.size() || size > file.size() - at))
            return Fail(why, "not a Windows program (a section lies outside the file)");
        if (size != 0)
            raw.emplace_back(at, size);
    }
    std::sort(raw.begin(), raw.end());
    size_t covered = headers_size;
    for (const auto &[at, size] : raw) {
        if (at != covered)
            return Fail(why,
                        "not a Windows program (its sections do not follow its headers and one another, end to end)");
        covered = at + size;
    }
    if (pe->table_size == 0 || pe->table_at < covered || pe->table_at > file.size())
        return Fail(why, "its certificate table does not lie after its sections, inside the file");
    if (pe->table_size > file.size() - pe->table_at)
        return Fail(why, "its certificate table runs past the end of the file");
    if (pe->table_size < file.size() - pe->table_at) {
        *why = std::to_string(file.size() - pe->table_at - pe->table_size) + " bytes after its certificate table";
        return false;
    }
    return ReadCertificateTable(file, pe, why);
}

std::string AuthenticodeDigest(std::string_view file, const PeFile &pe, const EVP_MD *md)
{
    const size_t end = pe.table_size == 0 ? file.size() : pe.table_at;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    // Hashes three ranges around the 4-byte checksum and the 8-byte directory entry. With the PE
    // header at 128 these lie at 216 and 296, so bytes 0 to 215, 220 to 295 and 304 up to the end
    // go in. An OpenSSL failure gives an empty string.
    if (!context || !EVP_DigestInit_ex(context.get(), md, nullptr) ||
        !EVP_DigestUpdate(context.get(), file.data(), pe.checksum_at) ||
        !EVP_DigestUpdate(context.get(), file.data() + pe.checksum_at + 4, pe.directory_at - pe.checksum_at - 4) ||
        !EVP_DigestUpdate(context.get(), file.data() + pe.directory_at + 8, end - pe.directory_at - 8) ||
        !EVP_DigestFinal_ex(context.get(), digest, &size))
        return "";
    return std::string(reinterpret_cast<char *>(digest), size);
}

std::string WithSignature(std::string_view file, const PeFile &pe, std::string_view der)
{
    std::string program(file.substr(0, pe.table_size == 0 ? file.size() : pe.table_at));
    const size_t table_at = program.size();
    const size_t length = 8 + (der.size() + 7) / 8 * 8;
    program += std::string("\0\0\0\0\0\x02\x02\0", 8);
    SetWord(&program, table_at, static_cast<uint32_t>(length));
    program += der;
    program.resize(table_at + length, '\0');
    SetWord(&program, pe.directory_at, static_cast<uint32_t>(table_at));
    SetWord(&program, pe.directory_at + 4, static_cast<uint32_t>(length));
    SetWord(&program, pe.checksum_at, Checksum(program, pe.checksum_at));
    return program;
}
