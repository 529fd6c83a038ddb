// The report's routines, shared by the tool's source files.
#ifndef SECSTATUS_SECSTATUS_H
#define SECSTATUS_SECSTATUS_H

#include "report_line.h"
#include "security_center.h"

typedef WSC_SECURITY_PROVIDER ProviderCategory;

// category_report.cpp
const char *ProductStateText(WSC_SECURITY_PRODUCT_STATE state);
const char *ProviderTag(ProviderCategory category);
void ReportProductList(IWSCProductList *list, ProviderCategory category);

#endif
