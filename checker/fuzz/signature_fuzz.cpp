// The PE reader and the signature's checks, on any bytes: with no roots,
// as verify-release runs them on a program that anyone may have sent.
#include "signature.h"

#include <openssl/err.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string report, why, der;
    CheckProgram(std::string_view(reinterpret_cast<const char *>(data), size), nullptr, 0, &report, &why, &der);
    ERR_clear_error();
    return 0;
}
