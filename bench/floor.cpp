// The benchmark's floor: every platform call that secstatus makes, in the
// same order, with nothing formatted or printed. What secstatus costs beyond
// this program is the cost of its report.
#include <locale.h>
#include <stdio.h>

#include "security_center.h"

static void WalkProducts(IWSCProductList *list, ULONG category)
{
    // The caller's reference to list passes to this function, which releases it even when
    // Initialize or get_Count fails, so main must not touch list afterwards.
    LONG count = 0;
    if (SUCCEEDED(list->Initialize(category)) && SUCCEEDED(list->get_Count(&count))) {
        for (LONG index = 0; index < count; index++) {
            IWscProduct *product = NULL;
            // A failed get_Item leaves no product to release, so only this index is skipped.
            if (FAILED(list->get_Item((ULONG)index, &product)))
                continue;
            BSTR name = NULL;
            if (SUCCEEDED(product->get_ProductName(&name))) {
                WSC_SECURITY_PRODUCT_STATE state = WSC_SECURITY_PRODUCT_STATE_ON;
                product->get_ProductState(&state);
                SysFreeString(name);
            }
            product->Release();
        }
    }
    list->Release();
}

int main()
{
    // The loop below stops at a literal 3, so a category added here needs that bound raised too.
    static const ULONG order[] = {WSC_SECURITY_PROVIDER_ANTIVIRUS, WSC_SECURITY_PROVIDER_FIREWALL,
                                  WSC_SECURITY_PROVIDER_ANTISPYWARE};
    setlocale(LC_ALL, "chs");
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    HMODULE library = LoadLibraryExW(L"wscapi.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library != NULL) {
        // Both names are exported data, not functions: the address returned is read as the GUID
        // itself. It points into library, which must therefore stay loaded until the last
        // CoCreateInstance.
        const CLSID *classId = reinterpret_cast<const CLSID *>(GetProcAddress(library, "CLSID_WSCProductList"));
        const IID *interfaceId = reinterpret_cast<const IID *>(GetProcAddress(library, "IID_IWSCProductList"));
        for (size_t i = 0; classId != NULL && interfaceId != NULL && i < 3; i++) {
            IWSCProductList *list = NULL;
            if (SUCCEEDED(CoCreateInstance(*classId, NULL, CLSCTX_INPROC_SERVER, *interfaceId,
                                           reinterpret_cast<void **>(&list))))
                WalkProducts(list, order[i]);
        }
        FreeLibrary(library);
    }
    // Holds the process open until input arrives or ends.
    getchar();
    return 0;
}
