// The reader of a timestamp server's reply, on any bytes: what the release
// step takes from a server it names, before anything is attached.
#include "timestamp.h"

#include <openssl/err.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string token, why;
    TstInfo tst;
    ReadReply(std::string_view(reinterpret_cast<const char *>(data), size), &token, &tst, &why);
    ERR_clear_error();
    return 0;
}
