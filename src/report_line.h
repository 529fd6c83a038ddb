// The line writer: the report's lines, converted to the C runtime's locale,
// cut at the line limit and printed. It needs nothing of Windows.
#ifndef SECSTATUS_REPORT_LINE_H
#define SECSTATUS_REPORT_LINE_H

#include <stddef.h>

// One report line holds at most this many bytes, its terminating NUL included.
#define LINE_BUFFER_SIZE 4096

void PrintLine(const char *format, ...);
void LocaleText(const wchar_t *text, char *buffer, size_t size);

#endif
