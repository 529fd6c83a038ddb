// The report's routines, shared by the tool's source files.
#ifndef SECSTATUS_SECSTATUS_H
#define SECSTATUS_SECSTATUS_H

#include <stddef.h>

#include "security_center.h"

typedef WSC_SECURITY_PROVIDER ProviderCategory;

// One report line holds at most this many bytes, its terminating NUL included.
#define LINE_BUFFER_SIZE 4096

// report_line.cpp
void PrintLine(const char *format, ...);
void LocaleText(const wchar_t *text, char *buffer, size_t size);

// category_report.cpp
const char *ProductStateText(WSC_SECURITY_PRODUCT_STATE state);
const char *ProviderTag(ProviderCategory category);
void ReportProductList(IWSCProductList *list, ProviderCategory category);

#endif
