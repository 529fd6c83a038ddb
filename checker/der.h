// One DER element read from bytes that anyone may have made: every length
// checked against what is there; and one written.
#ifndef CHECKER_DER_H
#define CHECKER_DER_H

#include <cstddef>
#include <string>
#include <string_view>

struct Der {
    unsigned char tag = 0;
    std::string_view whole;   // tag, length and content
    std::string_view content; // the content alone
};

// The element at the start of IN, definite length, at most 4 length
// bytes, in the minimal form DER demands unless not MINIMAL (BER's longer
// forms of a definite length). False when IN does not start with one.
inline bool ReadDer(std::string_view in, Der *out, bool minimal = true)
{
    if (in.size() < 2)
        return false;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(in[i]); };
    size_t length = byte(1);
    size_t header = 2;
    if (length & 0x80) {
        const size_t bytes = length & 0x7F;
        if (bytes == 0 || bytes > 4 || in.size() < 2 + bytes || (minimal && byte(2) == 0))
            return false;
        length = 0;
        for (size_t i = 0; i < bytes; i++)
            length = (length << 8) | byte(2 + i);
        if (minimal && length < 0x80)
            return false;
        header += bytes;
    }
    if ((byte(0) & 0x1F) == 0x1F || length > in.size() - header)
        return false;
    out->tag = byte(0);
    out->whole = in.substr(0, header + length);
    out->content = in.substr(header, length);
    return true;
}

// TAG, the minimal definite length of CONTENT, and CONTENT.
inline std::string WriteDer(unsigned char tag, std::string_view content)
{
    std::string length;
    for (size_t size = content.size(); size > 0; size >>= 8)
        length.insert(length.begin(), static_cast<char>(size & 0xFF));
    if (content.size() < 0x80)
        length = std::string(1, static_cast<char>(content.size()));
    else
        length.insert(length.begin(), static_cast<char>(0x80 | length.size()));
    return std::string(1, static_cast<char>(tag)) + length + std::string(content);
}

#endif
