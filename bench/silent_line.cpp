// The floor's line writer: it is handed every line of the report, and
// converts, formats and prints none of them.
#include "report_line.h"

void PrintLine(const char *, ...) {}

void LocaleText(const wchar_t *, char *buffer, size_t size)
{
    if (size > 0)
        buffer[0] = '\0';
}
