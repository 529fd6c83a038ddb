#include "builder.h"
#include "signature.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

struct Case {
    const char *title;
    std::function<std::string()> program;
    const Issued *root; // the roots to check against, if any
    int status;
    std::string said; // the report when accepted, what is wrong when refused
};

std::string Time(std::time_t time)
{
    std::tm parts{};
    gmtime_r(&time, &parts);
    char shown[32];
    std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return shown;
}

const std::time_t now = ThePki().time + 60;
const std::string signed_by = "made for this file, with SHA256 digests\n"
                              "by CN=secstatus test signer, O=secstatus\n"
                              "issued by CN=secstatus test intermediate\n";
const std::string timestamped = "timestamped " + Time(ThePki().time) + " by CN=secstatus test timestamp\n";
const std::string chains = "chain: CN=secstatus test signer, O=secstatus\n"
                           "chain: CN=secstatus test intermediate\n"
                           "chain: CN=secstatus test root\n";

std::string With(void (*change)(Recipe *))
{
    Recipe recipe;
    change(&recipe);
    return SignedProgram(recipe);
}

void Timestamped(Recipe *recipe)
{
    recipe->timestamp = true;
}

// The signature's one SignerInfo's value.
std::string_view ValueOf(PKCS7 *signature)
{
    const ASN1_OCTET_STRING *value = sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0)->enc_digest;
    return std::string_view(reinterpret_cast<char *>(value->data), value->length);
}

// The table's offset, from the program's certificate table entry.
size_t TableOf(const std::string &file)
{
    return GetWord(file, kDirectoryAt);
}

const Issued &Nasty()
{
    static const Issued nasty = Issue(
        {{"CN", "a\r\n\x1b[8m"}, {"O", "北京星辰软件有限公司"}, {"OU", "x, CN=y\\z"}, {"+CN", "\xE2\x80\xAEgpj.exe"}},
        &ThePki().intermediate, "basicConstraints=CA:FALSE;extendedKeyUsage=codeSigning");
    return nasty;
}

const Case cases[] = {
    {"Unsigned", [] { return Program(); }, nullptr, kUnsigned, "not signed\n"},
    {"Signed", [] { return SignedProgram({}); }, nullptr, kSigned, signed_by + "not timestamped\n"},
    {"Timestamped", [] { return With(Timestamped); }, nullptr, kSigned, signed_by + timestamped},
    {"ChecksumChanged",
     [] { return With([](Recipe *recipe) { recipe->patch = [](std::string *file) { (*file)[kChecksumAt] ^= 1; }; }); },
     nullptr, kSigned, signed_by + "not timestamped\n"},
    {"RootCarried",
     [] {
         return With(
             [](Recipe *recipe) { recipe->certificates = {&ThePki().signer, &ThePki().intermediate, &ThePki().root}; });
     },
     &ThePki().root, kSigned,
     signed_by + "not timestamped\n" + chains + "checked at " + Time(now) + ", the time of this check\n"},
    {"TimestampedWithRoots", [] { return With(Timestamped); }, &ThePki().root, kSigned,
     signed_by + timestamped + chains + "timestamp chain: CN=secstatus test timestamp\n" +
         "timestamp chain: CN=secstatus test root\n" + "checked at " + Time(ThePki().time) +
         ", the timestamp's time\n"},
    {"SignerNamedWithControlsBidiAndSeparators",
     [] {
         return With([](Recipe *recipe) {
             recipe->signer = &Nasty();
             recipe->certificates = {&Nasty(), &ThePki().intermediate};
         });
     },
     nullptr, kSigned,
     "made for this file, with SHA256 digests\n"
     "by CN=a\\x0D\\x0A\\x1B[8m, O=北京星辰软件有限公司, OU=x\\, CN\\=y\\\\z+CN=\\u{202E}gpj.exe\n"
     "issued by CN=secstatus test intermediate\nnot timestamped\n"},
    {"AnotherProgramsSignature", [] { return With([](Recipe *recipe) { recipe->signed_filler = 'B'; }); }, nullptr,
     kRefused, "its signature was made for another file (its digest is not this file's)"},
    {"PatchedDigest",
     [] {
         return With([](Recipe *recipe) {
             recipe->signed_filler = 'B';
             recipe->change = [](PKCS7 *signature) {
                 ASN1_STRING *content = signature->d.sign->contents->d.other->value.sequence;
                 std::string bytes(reinterpret_cast<char *>(content->data), content->length);
                 const std::string theirs = Digest(Program(0x20B, 'B'), EVP_sha256());
                 bytes.replace(bytes.find(theirs), theirs.size(), Digest(Program(), EVP_sha256()));
                 ASN1_STRING_set(content, bytes.data(), static_cast<int>(bytes.size()));
             };
         });
     },
     nullptr, kRefused, "its signature's messageDigest attribute is not the digest of its content"},
    {"SecondSigner",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) { AddSecondSigner(signature, ThePki().signer); };
         });
     },
     nullptr, kRefused, "its signature has 2 signers, not one"},
    {"MovedTimestamp",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 const Pkcs7 theirs = Sign(Program(0x20B, 'B'), Recipe{});
                 AddTimestamp(signature, Timestamp(ValueOf(theirs.get())).get());
             };
         });
     },
     nullptr, kRefused, "its timestamp was made for another signature"},
    {"PayloadInTheTimestampsAttribute",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 AddUnsignedAttribute(signature, "1.3.6.1.4.1.311.3.3.1",
                                      std::string("\x30\x82\x01\x04\x04\x82\x01\x00", 8) + std::string(256, 'x'));
             };
         });
     },
     nullptr, kRefused, "its timestamp is not one RFC 3161 token"},
    {"AttributeBesideTheTimestamp",
     [] {
         return With([](Recipe *recipe) {
             recipe->timestamp = true;
             recipe->change = [](PKCS7 *signature) {
                 AddUnsignedAttribute(signature, "1.3.6.1.4.1.42921.1.2.1", std::string("\x30\x03\x04\x01x", 5));
             };
         });
     },
     nullptr, kRefused, "its signature carries unsigned data beside its timestamp (1.3.6.1.4.1.42921.1.2.1)"},
    {"TwoTimestamps",
     [] {
         return With([](Recipe *recipe) {
             recipe->timestamp = true;
             recipe->change = [](PKCS7 *signature) { AddTimestamp(signature, Timestamp(ValueOf(signature)).get()); };
         });
     },
     nullptr, kRefused, "its signature carries 2 timestamps, not one"},
    {"PayloadCertificate",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 PKCS7_add_certificate(signature, ThePki().other_root.certificate.get());
             };
         });
     },
     nullptr, kRefused,
     "its signature carries a certificate that is not on its signer's chain: \"CN=secstatus test other root\""},
    {"CertificateTwice",
     [] {
         return With([](Recipe *recipe) {
             recipe->certificates = {&ThePki().signer, &ThePki().intermediate, &ThePki().intermediate};
         });
     },
     nullptr, kRefused, "its signature carries the certificate \"CN=secstatus test intermediate\" twice"},
    {"SignersCertificateMissing",
     [] { return With([](Recipe *recipe) { recipe->certificates = {&ThePki().intermediate}; }); }, nullptr, kRefused,
     "its signature does not carry the certificate of its signer"},
    {"SignatureValueChanged",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0)->enc_digest->data[10] ^= 1;
             };
         });
     },
     nullptr, kRefused,
     "its signature was not made by the key of the certificate it names, \"CN=secstatus test signer, O=secstatus\""},
    {"PaddingNotZeros",
     [] {
         return With([](Recipe *recipe) {
             recipe->extra_padding = 8;
             recipe->padding = 1;
         });
     },
     nullptr, kRefused, "its certificate table holds bytes other than zeros after the signature"},
    {"PaddingOver7Bytes", [] { return With([](Recipe *recipe) { recipe->extra_padding = 8; }); }, nullptr, kRefused,
     "its certificate table holds more than 7 bytes after the signature"},
    {"TableTruncated",
     [] {
         return With(
             [](Recipe *recipe) { recipe->patch = [](std::string *file) { file->resize(file->size() - 16); }; });
     },
     nullptr, kRefused, "its certificate table runs past the end of the file"},
    {"LengthOverlong",
     [] {
         return With([](Recipe *recipe) {
             recipe->patch = [](std::string *file) {
                 SetWord(file, TableOf(*file), GetWord(*file, TableOf(*file)) + 8);
             };
         });
     },
     nullptr, kRefused,
     "its certificate's length does not fill the certificate table (one certificate, 8-byte aligned)"},
    {"SecondCertificate",
     [] {
         return With([](Recipe *recipe) {
             recipe->patch = [](std::string *file) {
                 *file += std::string("\x10\0\0\0\0\x02\x02\0xxxxxxxx", 16);
                 SetWord(file, kDirectoryAt + 4, GetWord(*file, kDirectoryAt + 4) + 16);
             };
         });
     },
     nullptr, kRefused,
     "its certificate's length does not fill the certificate table (one certificate, 8-byte aligned)"},
    {"BytesAfterTheTable",
     [] {
         return With([](Recipe *recipe) { recipe->patch = [](std::string *file) { *file += std::string(512, 'A'); }; });
     },
     nullptr, kRefused, "512 bytes after its certificate table"},
    {"TableOverTheSection",
     [] {
         return With([](Recipe *recipe) {
             recipe->patch = [](std::string *file) {
                 SetWord(file, kDirectoryAt + 4, GetWord(*file, kDirectoryAt + 4) + TableOf(*file) - 0x300);
                 SetWord(file, kDirectoryAt, 0x300);
             };
         });
     },
     nullptr, kRefused, "its certificate table does not lie after its sections, inside the file"},
    {"Revision1",
     [] {
         return With([](Recipe *recipe) {
             recipe->patch = [](std::string *file) { SetWord(file, TableOf(*file) + 4, 0x0100, 2); };
         });
     },
     nullptr, kRefused, "its certificate is not of revision 2.0"},
    {"CertificateOfX509",
     [] {
         return With([](Recipe *recipe) {
             recipe->patch = [](std::string *file) { SetWord(file, TableOf(*file) + 6, 1, 2); };
         });
     },
     nullptr, kRefused, "its certificate is not a PKCS#7 signature"},
    {"ThirtyTwoBit", [] { return Program(0x10B); }, nullptr, kRefused,
     "not a 64-bit Windows program (its optional header is not PE32+)"},
    {"NotAProgram", [] { return std::string("hello"); }, nullptr, kRefused, "not a Windows program (no MZ header)"},
    {"Sha1FileDigest", [] { return With([](Recipe *recipe) { recipe->md = EVP_sha1(); }); }, nullptr, kRefused,
     "its signature's file digest is weaker than SHA-256"},
    {"Sha1Signer", [] { return With([](Recipe *recipe) { recipe->signer_md = EVP_sha1(); }); }, nullptr, kRefused,
     "its signature names a digest weaker than SHA-256 (1.3.14.3.2.26)"},
    {"Sha1TimestampImprint",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 AddTimestamp(signature, Timestamp(ValueOf(signature), EVP_sha1()).get());
             };
         });
     },
     nullptr, kRefused, "its timestamp's imprint uses a digest weaker than SHA-256 (1.3.14.3.2.26)"},
    {"WrongRoot", [] { return With(Timestamped); }, &ThePki().other_root, kRefused,
     "the certificate \"CN=secstatus test intermediate\": unable to get local issuer certificate"},
    {"IntermediateForTlsAlone",
     [] {
         return With([](Recipe *recipe) {
             recipe->signer = &ThePki().tls_signer;
             recipe->certificates = {&ThePki().tls_signer, &ThePki().tls_intermediate};
         });
     },
     &ThePki().root, kRefused,
     "the certificate \"CN=secstatus test TLS intermediate\" is not one for signing code: its purposes are TLS Web "
     "Server Authentication, TLS Web Client Authentication"},
    {"Expired",
     [] {
         return With([](Recipe *recipe) {
             recipe->signer = &ThePki().expired;
             recipe->certificates = {&ThePki().expired, &ThePki().intermediate};
         });
     },
     &ThePki().root, kRefused, "the certificate \"CN=secstatus test expired\": certificate has expired"},
};

void PrintTo(const Case &row, std::ostream *out)
{
    *out << row.title;
}

class SignatureTest : public testing::TestWithParam<Case> {};

TEST_P(SignatureTest, IsAcceptedOrRefusedByName)
{
    const std::string file = GetParam().program();
    // The fuzz target's seeds are these programs, written once by
    // CHECKER_WRITE_CORPUS=checker/tests/corpus/signature checker_test.
    if (const char *corpus = std::getenv("CHECKER_WRITE_CORPUS"))
        std::ofstream(std::string(corpus) + "/" + GetParam().title, std::ios::binary) << file;
    Certificates roots(sk_X509_new_null());
    if (GetParam().root) {
        X509_up_ref(GetParam().root->certificate.get());
        sk_X509_push(roots.get(), GetParam().root->certificate.get());
    }
    std::string report, why, der;
    const int status = CheckProgram(file, GetParam().root ? roots.get() : nullptr, now, &report, &why, &der);
    EXPECT_EQ(status, GetParam().status);
    EXPECT_EQ(status == kRefused ? why : report, GetParam().said);
    if (status == kSigned) {
        EXPECT_EQ(der, file.substr(TableOf(file) + 8, der.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, SignatureTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.title); });

} // namespace
