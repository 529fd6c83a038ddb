// Reports the products the Security Center lists for one provider category.
#include "secstatus.h"

const char *ProductStateText(WSC_SECURITY_PRODUCT_STATE state)
{
    switch (state) {
    case WSC_SECURITY_PRODUCT_STATE_ON:
        return "enabled";
    case WSC_SECURITY_PRODUCT_STATE_OFF:
        return "disabled";
    case WSC_SECURITY_PRODUCT_STATE_SNOOZED:
        return "temporarily disabled";
    case WSC_SECURITY_PRODUCT_STATE_EXPIRED:
        return "expired";
    }
    return "unknown";
}

const char *ProviderTag(ProviderCategory category)
{
    switch (category) {
    case WSC_SECURITY_PROVIDER_ANTIVIRUS:
        return "AV";
    case WSC_SECURITY_PROVIDER_FIREWALL:
        return "FW";
    case WSC_SECURITY_PROVIDER_ANTISPYWARE:
        return "ASW";
    }
    return "unknown";
}

// Writes the line of one product; a product whose name or state cannot be
// read has none. The name is freed before the caller releases the product.
static void ReportProduct(IWscProduct *product, ProviderCategory category)
{
    BSTR name = NULL;
    if (FAILED(product->get_ProductName(&name)))
        return;
    // Outside the table, so that a product that answers without its state
    // reads "unknown", never "enabled".
    WSC_SECURITY_PRODUCT_STATE state = (WSC_SECURITY_PRODUCT_STATE)-1;
    if (SUCCEEDED(product->get_ProductState(&state))) {
        char text[LINE_BUFFER_SIZE];
        LocaleText(name, text, sizeof text);
        PrintLine("\t%s: %s (%s)", text, ProductStateText(state), ProviderTag(category));
    }
    SysFreeString(name);
}

void ReportProductList(IWSCProductList *list, ProviderCategory category)
{
    LONG count = 0;
    if (SUCCEEDED(list->Initialize(category)) && SUCCEEDED(list->get_Count(&count))) {
        for (LONG index = 0; index < count; index++) {
            IWscProduct *product = NULL;
            if (FAILED(list->get_Item((ULONG)index, &product)))
                continue;
            ReportProduct(product, category);
            product->Release();
        }
    }
    list->Release();
}
