// forge: makes the hostile signatures of tests/verify-release.sh from a
// release's own signed secstatus.exe, as a sender without the key could
// (or, for a second signer, with it):
//   forge patch-digest OTHER PROGRAM OUT      OTHER's signature, its digest patched to PROGRAM's
//   forge second-signer SIGNED KEY CERT OUT   a second SignerInfo by KEY, certified by CERT
//   forge move-timestamp SIGNED FROM OUT      FROM's timestamp in SIGNED's signature
//   forge payload-attribute SIGNED OUT        64 KiB of junk as the timestamp
//   forge payload-certificate SIGNED CERT OUT CERT beside the signer's chain
// Each writes OUT: the program of its first file with the forged
// signature attached. And for the signing tests' timestamp server:
//   forge attribute-certificate REPLY OUT     REPLY's token with an attribute certificate
#include "builder.h"
#include "openssl.h"
#include "pe.h"

#include <openssl/pem.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

// Gives the whole file as bytes. The iterators read the buffer without touching the stream's
// state, so the failure tested below is that of opening. An empty file gives an empty string, not
// an error.
std::string Read(const char *path)
{
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.eof() && file.fail())
        throw std::runtime_error(std::string("cannot read ") + path);
    return bytes;
}

struct Program {
    std::string bytes;
    PeFile pe;
    Pkcs7 signature;
};

// Throws when the bytes are no program that ReadPe takes. A program without a certificate table is
// fine, and its signature stays null.
Program Open(const char *path)
{
    Program program;
    program.bytes = Read(path);
    std::string why;
    if (!ReadPe(program.bytes, &program.pe, &why))
        throw std::runtime_error(std::string(path) + ": " + why);
    if (program.pe.table_size != 0) {
        // d2i_PKCS7 moves the pointer it is given past what it reads, hence a pointer of its own.
        const unsigned char *at = reinterpret_cast<const unsigned char *>(program.pe.signature.data());
        program.signature.reset(d2i_PKCS7(nullptr, &at, program.pe.signature.size()));
    }
    return program;
}

// The first SignerInfo, still owned by SIGNATURE, which must not be null.
PKCS7_SIGNER_INFO *SignerOf(PKCS7 *signature)
{
    return sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0);
}

// PROGRAM, without its own signature, with SIGNATURE attached as
// osslsigncode attaches one: padded with zeros to 8 bytes.
void Write(const Program &program, PKCS7 *signature, const char *path)
{
    // A null pointer makes i2d_PKCS7 allocate the buffer, so it is freed once copied.
    unsigned char *der = nullptr;
    const int length = i2d_PKCS7(signature, &der);
    if (length <= 0)
        throw std::runtime_error("cannot encode the signature");
    std::string certificate(reinterpret_cast<char *>(der), length);
    OPENSSL_free(der);
    // 1501 bytes leave 5 over a multiple of 8 and get 3 zeros. The outer remainder turns 8 into 0
    // when the length is a multiple already.
    certificate.append((8 - certificate.size() % 8) % 8, '\0');
    std::string bytes = program.bytes.substr(0, program.pe.table_size ? program.pe.table_at : program.bytes.size());
    // The directory entry is the table's file offset, then its size. The offset is the length of
    // the program after the cut above, and the size counts the 8 bytes of header too.
    SetWord(&bytes, program.pe.directory_at, static_cast<uint32_t>(bytes.size()));
    SetWord(&bytes, program.pe.directory_at + 4, static_cast<uint32_t>(8 + certificate.size()));
    // Length, revision 0x0200 and type 2, lowest bytes first. The explicit 8 keeps the zeros, at
    // which a plain literal would end.
    std::string header("\0\0\0\0\0\x02\x02\0", 8);
    SetWord(&header, 0, static_cast<uint32_t>(8 + certificate.size()));
    std::ofstream(path, std::ios::binary) << bytes << header << certificate;
}

template <class T, class Read> T FromPem(const char *path, Read read)
{
    const std::unique_ptr<BIO, Freer<BIO_free>> file(BIO_new_file(path, "r"));
    T object(file ? read(file.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!object)
        throw std::runtime_error(std::string("cannot read ") + path);
    return object;
}

void SetUnsigned(PKCS7 *signature, const std::string &der)
{
    PKCS7_SIGNER_INFO *info = SignerOf(signature);
    sk_X509_ATTRIBUTE_pop_free(info->unauth_attr, X509_ATTRIBUTE_free);
    info->unauth_attr = nullptr;
    const std::unique_ptr<ASN1_OBJECT, Freer<ASN1_OBJECT_free>> type(OBJ_txt2obj(kTimestampAttribute, 1));
    X509_ATTRIBUTE *attribute =
        X509_ATTRIBUTE_create_by_OBJ(nullptr, type.get(), V_ASN1_SEQUENCE,
                                     reinterpret_cast<const unsigned char *>(der.data()), static_cast<int>(der.size()));
    if (!attribute || !X509at_add1_attr(&info->unauth_attr, attribute))
        throw std::runtime_error("cannot add the attribute");
    X509_ATTRIBUTE_free(attribute);
}

int Forge(int argc, char **argv)
{
    const std::string how = argc > 1 ? argv[1] : "";
    if (how == "patch-digest" && argc == 5) {
        Program other = Open(argv[2]);
        const Program program = Open(argv[3]);
        const std::string theirs = AuthenticodeDigest(other.bytes, other.pe, EVP_sha256());
        const std::string ours = AuthenticodeDigest(program.bytes, program.pe, EVP_sha256());
        ASN1_STRING *content = other.signature->d.sign->contents->d.other->value.sequence;
        std::string bytes(reinterpret_cast<char *>(content->data), content->length);
        const size_t at = bytes.find(theirs);
        if (at == std::string::npos)
            throw std::runtime_error("no digest to patch");
        bytes.replace(at, ours.size(), ours);
        ASN1_STRING_set(content, bytes.data(), static_cast<int>(bytes.size()));
        Write(program, other.signature.get(), argv[4]);
    } else if (how == "second-signer" && argc == 6) {
        Program program = Open(argv[2]);
        const Key key = FromPem<Key>(argv[3], PEM_read_bio_PrivateKey);
        const Certificate certificate = FromPem<Certificate>(argv[4], PEM_read_bio_X509);
        PKCS7_SIGNER_INFO *first = SignerOf(program.signature.get());
        PKCS7_SIGNER_INFO *second =
            PKCS7_add_signature(program.signature.get(), certificate.get(), key.get(), EVP_sha256());
        if (!second)
            throw std::runtime_error("cannot add a signer");
        // The first signer's signed attributes, signed again.
        for (int i = 0; i < X509at_get_attr_count(first->auth_attr); i++)
            X509at_add1_attr(&second->auth_attr, X509at_get_attr(first->auth_attr, i));
        if (PKCS7_SIGNER_INFO_sign(second) != 1)
            throw std::runtime_error("cannot sign");
        Write(program, program.signature.get(), argv[5]);
    } else if (how == "move-timestamp" && argc == 5) {
        Program program = Open(argv[2]);
        Program from = Open(argv[3]);
        PKCS7_SIGNER_INFO *info = SignerOf(program.signature.get());
        sk_X509_ATTRIBUTE_pop_free(info->unauth_attr, X509_ATTRIBUTE_free);
        info->unauth_attr = SignerOf(from.signature.get())->unauth_attr;
        SignerOf(from.signature.get())->unauth_attr = nullptr;
        Write(program, program.signature.get(), argv[4]);
    } else if (how == "payload-attribute" && argc == 4) {
        Program program = Open(argv[2]);
        SetUnsigned(program.signature.get(),
                    std::string("\x30\x83\x01\x00\x05\x04\x83\x01\x00\x00", 10) + std::string(65536, 'x'));
        Write(program, program.signature.get(), argv[3]);
    } else if (how == "payload-certificate" && argc == 5) {
        Program program = Open(argv[2]);
        const Certificate certificate = FromPem<Certificate>(argv[3], PEM_read_bio_X509);
        PKCS7_add_certificate(program.signature.get(), certificate.get());
        Write(program, program.signature.get(), argv[4]);
    } else if (how == "attribute-certificate" && argc == 4) {
        const std::string reply = WithAttributeCertificate(Read(argv[2]));
        std::ofstream(argv[3], std::ios::binary) << reply;
    } else {
        std::fputs("usage: forge patch-digest | second-signer | move-timestamp | payload-attribute |"
                   " payload-certificate | attribute-certificate ...\n",
                   stderr);
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return Forge(argc, argv);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "forge: %s\n", error.what());
        return 1;
    }
}
