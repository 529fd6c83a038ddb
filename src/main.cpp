// secstatus: prints the antivirus, firewall and antispyware products that the
// Windows Security Center knows, with their states, then waits for a key.
#include <locale.h>
#include <stdio.h>

#include "secstatus.h"

// Creates a product list for each category in turn and reports it. The
// identifiers are exported by the library; nothing is printed without them.
static void ReportCategories(HMODULE library)
{
    static const ProviderCategory order[] = {
        WSC_SECURITY_PROVIDER_ANTIVIRUS,
        WSC_SECURITY_PROVIDER_FIREWALL,
        WSC_SECURITY_PROVIDER_ANTISPYWARE,
    };
    const CLSID *classId = reinterpret_cast<const CLSID *>(GetProcAddress(library, "CLSID_WSCProductList"));
    const IID *interfaceId = reinterpret_cast<const IID *>(GetProcAddress(library, "IID_IWSCProductList"));
    if (classId == NULL || interfaceId == NULL)
        return;
    PrintLine("Sec. Software Status:");
    for (size_t i = 0; i < sizeof order / sizeof order[0]; i++) {
        IWSCProductList *list = NULL;
        if (SUCCEEDED(
                CoCreateInstance(*classId, NULL, CLSCTX_INPROC_SERVER, *interfaceId, reinterpret_cast<void **>(&list))))
            ReportProductList(list, order[i]);
    }
}

int main(int, char *[])
{
    setlocale(LC_ALL, "chs");
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    // Only the system's own copy: a wscapi.dll planted beside the tool, in a
    // Downloads folder say, would otherwise run with the user's rights.
    HMODULE library = LoadLibraryExW(L"wscapi.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library != NULL) {
        ReportCategories(library);
        FreeLibrary(library);
    }
    // A redirected report must not sit in the buffer while the tool waits:
    // closing the console or Ctrl+C would lose it.
    fflush(stdout);
    getchar();
    return 0;
}
