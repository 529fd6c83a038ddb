// release-check signature [--roots FILE] [--label TEXT] [--der FILE] PROGRAM
//
// Checks PROGRAM, a 64-bit Windows program, and its Authenticode
// signature by their bytes (see authenticode.h). With --roots, a PEM file
// of roots (self-signed certificates alone), the signer's chain through the
// signature's certificates must reach one of them, each link current and
// for code signing where it names purposes, and the timestamp's likewise
// for time stamping. The chains are checked at the time of the verified
// timestamp when there is one, as Windows does, so that a release outlives
// its certificate; otherwise now. --label names PROGRAM in messages ("the
// program" by default); --der FILE writes the signature's DER, without its
// padding, for osslsigncode attach-signature.
//
// Standard output, signed:
//   made for this file, with SHA256 digests
//   by NAME
//   issued by NAME
//   timestamped 2026-12-24 12:00:00 UTC by NAME   (or: not timestamped)
// and with --roots:
//   chain: NAME                   (one line each, the signer first, the root last)
//   timestamp chain: NAME         (likewise)
//   checked at TIME, the timestamp's time   (or: the time of this check)
// unsigned: "not signed". NAME is as ShowName shows it.
// Status: 0 signed and all is well, 3 not signed (and nothing else is
// wrong), 1 refused (one line on standard error: "LABEL: what is wrong"),
// 2 called wrongly.
#include "signature.h"

#include "authenticode.h"
#include "file.h"
#include "name.h"
#include "show.h"
#include "trust.h"

#include <cstdio>
#include <cstring>

namespace {

std::string ChainLines(const char *title, STACK_OF(X509) * chain)
{
    std::string lines;
    for (int i = 0; i < sk_X509_num(chain); i++)
        lines += std::string(title) + ": " + ShowName(X509_get_subject_name(sk_X509_value(chain, i))) + "\n";
    return lines;
}

bool WriteFile(const char *path, const std::string &bytes)
{
    FILE *file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

int Usage()
{
    std::fputs("usage: release-check signature [--roots FILE] [--label TEXT] [--der FILE] PROGRAM\n", stderr);
    return 2;
}

} // namespace

int CheckProgram(std::string_view file, STACK_OF(X509) * roots, std::time_t now, std::string *report, std::string *why,
                 std::string *der)
{
    PeFile pe;
    if (!ReadPe(file, &pe, why))
        return kRefused;
    if (pe.table_size == 0) {
        *report = "not signed\n";
        return kUnsigned;
    }
    Signature signature;
    if (!CheckSignature(file, pe, &signature, why))
        return kRefused;
    *der = std::string(pe.signature);
    *report = "made for this file, with " + signature.algorithm + " digests\n";
    *report += "by " + ShowName(X509_get_subject_name(signature.signer)) + "\n";
    *report += "issued by " + ShowName(X509_get_issuer_name(signature.signer)) + "\n";
    if (signature.token)
        *report += "timestamped " + ShowTime(signature.time) + " by " +
                   ShowName(X509_get_subject_name(signature.authority)) + "\n";
    else
        *report += "not timestamped\n";
    if (!roots)
        return kSigned;
    const std::time_t when = signature.token ? signature.time : now;
    Certificates chain;
    if (!VerifyChain(signature.signer, signature.certificates.get(), roots, when, NID_code_sign, &chain, why))
        return kRefused;
    *report += ChainLines("chain", chain.get());
    if (signature.token) {
        if (!VerifyChain(signature.authority, signature.token_certificates.get(), roots, when, NID_time_stamp, &chain,
                         why)) {
            *why = "its timestamp: " + *why;
            return kRefused;
        }
        *report += ChainLines("timestamp chain", chain.get());
    }
    *report +=
        "checked at " + ShowTime(when) + (signature.token ? ", the timestamp's time\n" : ", the time of this check\n");
    return kSigned;
}

int SignatureCommand(int argc, char **argv)
{
    const char *roots_path = nullptr;
    const char *der_path = nullptr;
    std::string label = "the program";
    int at = 0;
    for (; at + 1 < argc && std::strncmp(argv[at], "--", 2) == 0; at += 2) {
        if (std::strcmp(argv[at], "--roots") == 0)
            roots_path = argv[at + 1];
        else if (std::strcmp(argv[at], "--der") == 0)
            der_path = argv[at + 1];
        else if (std::strcmp(argv[at], "--label") == 0)
            label = ShowText(argv[at + 1]);
        else
            return Usage();
    }
    if (at + 1 != argc)
        return Usage();
    std::string why;
    Certificates roots;
    if (roots_path && !ReadRoots(roots_path, "the roots in " + ShowText(roots_path), &roots, &why)) {
        std::fprintf(stderr, "%s: %s\n", label.c_str(), why.c_str());
        return kRefused;
    }
    std::string file;
    // A signed release is some 30 KiB; a file beyond this is no release.
    bool over = false;
    if (!ReadBounded(argv[at], 64 << 20, &file, &over, &why)) {
        std::fprintf(stderr, "%s: %s\n", label.c_str(), why.c_str());
        return kRefused;
    }
    if (over) {
        std::fprintf(stderr, "%s: is over 64 MiB\n", label.c_str());
        return kRefused;
    }
    std::string report;
    std::string der;
    const int status = CheckProgram(file, roots.get(), std::time(nullptr), &report, &why, &der);
    if (status == kRefused) {
        std::fprintf(stderr, "%s: %s\n", label.c_str(), why.c_str());
        return status;
    }
    if (der_path && status == kSigned && !WriteFile(der_path, der)) {
        std::fprintf(stderr, "%s: cannot write its signature to %s\n", label.c_str(), ShowText(der_path).c_str());
        return kRefused;
    }
    std::fputs(report.c_str(), stdout);
    return status;
}
