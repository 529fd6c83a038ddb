// libFuzzer's entry to the zip reader: any bytes as a release's zip, read
// in memory as release-check zip reads the file it is given.
#include "zip_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReleaseFiles files;
    std::string refusal;
    ReadReleaseZip(std::string_view(reinterpret_cast<const char *>(data), size), "the zip", &files, &refusal);
    return 0;
}
