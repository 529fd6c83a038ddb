// Writes the report's lines to standard output in the multibyte encoding of
// the C runtime's current locale, the one main selected.
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "report_line.h"

static bool IsHighSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

static bool IsLowSurrogate(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Converts the character at the start of text into bytes, "?" when the
// locale cannot represent it, and returns how many UTF-16 units it took.
// No code page the tool runs under holds characters beyond the Basic
// Multilingual Plane, so a surrogate pair, like a lone surrogate, is one "?".
static size_t ConvertCharacter(const wchar_t *text, char *bytes, int *length)
{
    *length = 1;
    if (IsHighSurrogate(text[0]) || IsLowSurrogate(text[0])) {
        bytes[0] = '?';
        return IsHighSurrogate(text[0]) && IsLowSurrogate(text[1]) ? 2 : 1;
    }
    // Every code page a C runtime locale selects keeps ASCII as it is; most
    // names are ASCII, and the runtime's conversion is costly per call.
    if (text[0] < 0x80) {
        bytes[0] = (char)text[0];
        return 1;
    }
    *length = wctomb(bytes, text[0]);
    if (*length < 1) {
        bytes[0] = '?';
        *length = 1;
    }
    return 1;
}

// Converts UTF-16 text, up to its first NUL unit, into as many whole
// characters as fit into buffer with a NUL (none when size is 0). A null
// text reads "(null)", as a null BSTR does in the platform's formatting.
// For a name this stop never shows: the line's cut comes first.
void LocaleText(const wchar_t *text, char *buffer, size_t size)
{
    size_t used = 0;
    if (size == 0)
        return;
    if (text == NULL)
        text = L"(null)";
    while (*text != L'\0') {
        char bytes[MB_LEN_MAX];
        int length = 0;
        size_t units = ConvertCharacter(text, bytes, &length);
        if (used + (size_t)length >= size)
            break;
        memcpy(buffer + used, bytes, (size_t)length);
        used += (size_t)length;
        text += units;
    }
    buffer[used] = '\0';
}

// Returns how many bytes at the start of a line cut after `length` bytes are
// whole characters. The line is made of whole characters only, so the first
// one that mblen cannot read whole within the bytes left is the one the cut
// split, and the whole ones end before it.
static size_t WholeCharacterLength(const char *line, size_t length)
{
    size_t end = 0;
    while (end < length) {
        int size = mblen(line + end, length - end);
        if (size < 1)
            break;
        end += (size_t)size;
    }
    return end;
}

void PrintLine(const char *format, ...)
{
    char line[LINE_BUFFER_SIZE];
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length < 0)
        line[0] = '\0';
    else if ((size_t)length >= sizeof line)
        line[WholeCharacterLength(line, sizeof line - 1)] = '\0';
    printf("%s\n", line);
}
