// The stand-in's class factory and its registration with COM; its
// identifiers are in identifiers.cpp.
#include <olectl.h>

#include "standin.h"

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
