#include "show.h"

#include "unicode_escaped.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace {

// A code point of the table: one that draws nothing, looks like another
// text's or may draw as anything to come.
bool IsEscaped(uint32_t c)
{
    const auto *after = std::upper_bound(std::begin(kEscapedRanges), std::end(kEscapedRanges), c,
                                         [](uint32_t code, const uint32_t(&range)[2]) { return code < range[0]; });
    return after != std::begin(kEscapedRanges) && c <= after[-1][1];
}

// The length of the well-formed UTF-8 sequence at text[at], and its code
// point; 0 when the bytes there are not one.
size_t DecodeUtf8(std::string_view text, size_t at, uint32_t *c)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    uint32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, *c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, *c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, *c = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (size_t i = 1; i < length; i++) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        *c = (*c << 6) | (byte(i) & 0x3F);
    }
    if (*c < min || *c > 0x10FFFF || (*c >= 0xD800 && *c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string ShowText(std::string_view text)
{
    std::string shown;
    char escape[16];
    for (size_t at = 0; at < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte == '\\') {
            shown += "\\\\";
            at++;
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
            at++;
        } else if (uint32_t c = 0; size_t length = byte < 0x80 ? 0 : DecodeUtf8(text, at, &c)) {
            if (IsEscaped(c)) {
                std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(c));
                shown += escape;
            } else {
                shown.append(text.substr(at, length));
            }
            at += length;
        } else {
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
            at++;
        }
    }
    return shown;
}
