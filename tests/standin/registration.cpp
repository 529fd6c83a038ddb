// The stand-in's class: its identifiers, exported as the platform's are, its
// class factory, and its registration with COM.
#include <olectl.h>

#include "standin.h"

#define STANDIN_CLSID {0x6b1f4e2a, 0x53c1, 0x4d8e, {0x9a, 0x70, 0x2c, 0x41, 0x8b, 0x5e, 0x13, 0xd7}}
#define STANDIN_IID {0x0f3a9c65, 0x7e2b, 0x4a19, {0xb8, 0x44, 0x61, 0xd2, 0x3c, 0x9e, 0x07, 0xa5}}

static const GUID kClassId = STANDIN_CLSID;
const GUID kListInterfaceId = STANDIN_IID;

// The variants built without one export or the other leave it out here.
extern "C" {
#ifndef STANDIN_WITHOUT_CLSID
__declspec(dllexport) extern const GUID CLSID_WSCProductList = STANDIN_CLSID;
#endif
#ifndef STANDIN_WITHOUT_IID
__declspec(dllexport) extern const GUID IID_IWSCProductList = STANDIN_IID;
#endif
}

namespace {

// The class factory is COM's business, not the tool's; it is not accounted.
HRESULT STDMETHODCALLTYPE FactoryQueryInterface(IClassFactory *factory, REFIID iid, void **result)
{
    *result = nullptr;
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IClassFactory))
        return E_NOINTERFACE;
    *result = factory;
    return S_OK;
}

ULONG STDMETHODCALLTYPE FactoryAddRef(IClassFactory *)
{
    return 2;
}

ULONG STDMETHODCALLTYPE FactoryRelease(IClassFactory *)
{
    return 1;
}

// The scenario's "create N" lines decide the Nth creation's result.
HRESULT STDMETHODCALLTYPE FactoryCreateInstance(IClassFactory *, IUnknown *outer, REFIID iid, void **result)
{
    static int creations = 0;
    *result = nullptr;
    int creation = ++creations;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    if (!IsEqualGUID(iid, kListInterfaceId) && !IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IDispatch))
        return E_NOINTERFACE;
    HRESULT outcome = S_OK;
    for (const CreationSpec &spec : standin.scenario.creations)
        if (spec.number == creation)
            outcome = spec.result;
    if (FAILED(outcome))
        return outcome;
    *result = NewList();
    return outcome;
}

HRESULT STDMETHODCALLTYPE FactoryLockServer(IClassFactory *, BOOL)
{
    return S_OK;
}

void *factoryTable[] = {
    (void *)FactoryQueryInterface, (void *)FactoryAddRef,     (void *)FactoryRelease,
    (void *)FactoryCreateInstance, (void *)FactoryLockServer,
};

struct {
    void **table;
} factory = {factoryTable};

} // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID iid, void **result)
{
    *result = nullptr;
    if (!IsEqualGUID(classId, kClassId))
        return CLASS_E_CLASSNOTAVAILABLE;
    return FactoryQueryInterface(reinterpret_cast<IClassFactory *>(&factory), iid, result);
}

// Stays loaded until the process ends, so that the ledger is complete.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return S_FALSE;
}

// Registers the class under HKLM\Software\Classes\CLSID for this module's path.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&DllRegisterServer), &module);
    wchar_t path[MAX_PATH];
    DWORD pathLength = GetModuleFileNameW(module, path, MAX_PATH);
    wchar_t classText[40];
    StringFromGUID2(kClassId, classText, 40);
    std::wstring keyName = std::wstring(L"Software\\Classes\\CLSID\\") + classText + L"\\InprocServer32";
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    static const wchar_t model[] = L"Apartment";
    LONG status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(path),
                                 (pathLength + 1) * sizeof(wchar_t));
    if (status == ERROR_SUCCESS)
        status = RegSetValueExW(key, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE *>(model), sizeof model);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}
