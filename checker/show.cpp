#include "show.h"

#include <cstdint>
#include <cstdio>

namespace {

// Code points that draw nothing, look like the ASCII space or steer the
// terminal's layout: C1, the spaces of general category Zs but ASCII's,
// the separators, Unicode's format characters (Cf) and its default
// ignorables (variation selectors, fillers, tags).
bool IsInvisible(uint32_t c)
{
    static const uint32_t ranges[][2] = {
        {0x80, 0xA0},       {0xAD, 0xAD},       {0x34F, 0x34F},     {0x600, 0x605},     {0x61C, 0x61C},
        {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x890, 0x891},     {0x8E2, 0x8E2},     {0x115F, 0x1160},
        {0x1680, 0x1680},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x2000, 0x200F},   {0x2028, 0x202F},
        {0x205F, 0x206F},   {0x3000, 0x3000},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
        {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const auto &range : ranges) {
        if (c >= range[0] && c <= range[1])
            return true;
    }
    return false;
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
            if (IsInvisible(c)) {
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
