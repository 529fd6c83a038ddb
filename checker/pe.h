// A bounded reader of a 64-bit Windows program (PE32+) and its
// Authenticode digest, from the PE format's and Authenticode's public
// definitions.
#ifndef CHECKER_PE_H
#define CHECKER_PE_H

#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <string_view>

// The most of a program the commands read: a signed release is some
// 30 KiB, and a file beyond this is no release.
constexpr uint64_t kProgramBound = 64 << 20;

struct PeFile {
    size_t checksum_at = 0;  // the optional header's CheckSum
    size_t directory_at = 0; // data directory 4, the certificate table's entry
    size_t table_at = 0;     // the certificate table, 0 and 0 when unsigned
    size_t table_size = 0;
    std::string_view signature; // its one signature's DER, without padding
};

// Reads FILE as a 64-bit program whose certificate table, if any, ends the
// file and holds one WIN_CERTIFICATE (revision 2.0, PKCS#7 SignedData)
// followed by at most 7 bytes of zeros. Of the data directories that
// NumberOfRvaAndSizes lists, the first 16, those the format defines, are
// read, as Windows reads them: a header may list more, and those it reads
// must lie in the optional header (SizeOfOptionalHeader). False, with *why saying what is
// wrong in words that follow the file's name, otherwise.
bool ReadPe(std::string_view file, PeFile *pe, std::string *why);

// The Authenticode digest of FILE: every byte up to the certificate table
// (the whole file when unsigned) but the CheckSum and the table's directory
// entry. The sections, the headers and whatever lies between or after them
// are all covered; a signer who leaves a byte out of its digest gives
// another digest, and the signature is refused.
std::string AuthenticodeDigest(std::string_view file, const PeFile &pe, const EVP_MD *md);

// FILE, as ReadPe read it, with DER as its one signature in place of any it
// had: one WIN_CERTIFICATE padded with zeros to 8 bytes, as osslsigncode
// attaches one, its directory entry and the CheckSum made anew.
std::string WithSignature(std::string_view file, const PeFile &pe, std::string_view der);

#endif
