// Asks Windows' own check of an Authenticode signature, WinVerifyTrust, about
// a file, as PowerShell's Get-AuthenticodeSignature does (no UI, no
// revocation check), and prints the answer in PowerShell's words, with the
// name of the signer's certificate when the signature names one:
//   signature_status FILE
// prints one line, for example "Valid: secstatus test signer", "NotSigned"
// or "UnknownError 0x800B0109: secstatus test signer"; status 0 whatever the
// answer, 2 for a wrong command line.
#include <windows.h>

#include <softpub.h>
#include <wintrust.h>

#include <stdio.h>

#include <string>

namespace {

// PowerShell's SignatureStatus for WinVerifyTrust's answer: every answer
// but these four, an untrusted root among them, is UnknownError.
const char *StatusWord(LONG answer)
{
    switch (answer) {
    case ERROR_SUCCESS:
        return "Valid";
    case TRUST_E_NOSIGNATURE:
        return "NotSigned";
    case TRUST_E_BAD_DIGEST:
        return "HashMismatch";
    case TRUST_E_EXPLICIT_DISTRUST:
        return "NotTrusted";
    default:
        return "UnknownError";
    }
}

std::string Utf8(const std::wstring &text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return "";
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &bytes[0], size, nullptr, nullptr);
    bytes.resize(size - 1);
    return bytes;
}

// The simple display name of the first signer's certificate, as
// Get-AuthenticodeSignature's SignerCertificate shows it; "" without one.
std::string SignerName(HANDLE state)
{
    CRYPT_PROVIDER_DATA *data = WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR *signer = data ? WTHelperGetProvSignerFromChain(data, 0, FALSE, 0) : nullptr;
    if (!signer || signer->csCertChain == 0 || !signer->pasCertChain[0].pCert)
        return "";
    PCCERT_CONTEXT certificate = signer->pasCertChain[0].pCert;
    DWORD size = CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    std::wstring name(size, L'\0');
    CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, &name[0], size);
    name.resize(size > 0 ? size - 1 : 0);
    return Utf8(name);
}

// WinVerifyTrust's answer about the file, and the signer's name. The state
// data it keeps, whatever the answer, is closed again.
LONG AskWindows(const wchar_t *path, std::string &signer)
{
    WINTRUST_FILE_INFO file = {};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path;
    WINTRUST_DATA trust = {};
    trust.cbStruct = sizeof trust;
    trust.dwUIChoice = WTD_UI_NONE;
    trust.fdwRevocationChecks = WTD_REVOKE_NONE;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &file;
    trust.dwStateAction = WTD_STATEACTION_VERIFY;
    trust.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    HWND noUser = static_cast<HWND>(INVALID_HANDLE_VALUE);
    LONG answer = WinVerifyTrust(noUser, &action, &trust);
    signer = SignerName(trust.hWVTStateData);
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(noUser, &action, &trust);
    return answer;
}

} // namespace

// wmain: Wine hands a narrow main its command line in the ANSI code page.
int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: signature_status FILE\n");
        return 2;
    }
    std::string signer;
    LONG answer = AskWindows(argv[1], signer);
    std::string line = StatusWord(answer);
    // UnknownError says least: the code itself tells which answer it was.
    if (line == "UnknownError") {
        char code[16];
        snprintf(code, sizeof code, " 0x%08lX", static_cast<unsigned long>(answer));
        line += code;
    }
    if (!signer.empty())
        line += ": " + signer;
    printf("%s\n", line.c_str());
    return 0;
}
