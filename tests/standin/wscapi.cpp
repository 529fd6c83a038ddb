// A stand-in for the Windows Security Center client library, for tests under
// Wine, which has none. It serves the products of the scenario file named by
// WSC_SCENARIO (see scenario.cpp) and, when WSC_LEDGER names a file, appends
// to it an account of every list, product and name it handed out.
//
// The interfaces are laid out here as plain tables of entry points, slot by
// slot, independently of the tool's own declarations: a method the tool
// declares in the wrong slot lands on an entry that reports the call.
#include <windows.h>
#include <oleauto.h>
#include <olectl.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "standin.h"

// Plays the part of a COM library whose product lists come from a scenario, and records how its
// caller treats what it gets. On load, DllMain reads the scenario and, if a ledger file is named,
// redirects the program's SysFreeString import. DllGetClassObject then gives out the factory,
// which makes lists, which make products, which hand out names. All of these share the global
// `ledger`, where faults gather as text until unloading, when the closing checks run and the text
// is appended to the file. Products point into the loaded scenario, so it must not change after
// loading.
#define STANDIN_CLSID {0x6b1f4e2a, 0x53c1, 0x4d8e, {0x9a, 0x70, 0x2c, 0x41, 0x8b, 0x5e, 0x13, 0xd7}}
#define STANDIN_IID {0x0f3a9c65, 0x7e2b, 0x4a19, {0xb8, 0x44, 0x61, 0xd2, 0x3c, 0x9e, 0x07, 0xa5}}

static const GUID kClassId = STANDIN_CLSID;
static const GUID kListInterfaceId = STANDIN_IID;

// The variants built without one export or the other leave it out here.
extern "C" {
#ifndef STANDIN_WITHOUT_CLSID
// A const at namespace scope has internal linkage in C++, so `extern` is needed for the export,
// and extern "C" keeps the name undecorated.
__declspec(dllexport) extern const GUID CLSID_WSCProductList = STANDIN_CLSID;
#endif
#ifndef STANDIN_WITHOUT_IID
__declspec(dllexport) extern const GUID IID_IWSCProductList = STANDIN_IID;
#endif
}

namespace {

enum Kind { KIND_LIST, KIND_PRODUCT };

// The table pointer must stay the first member and the type must have no virtual functions: a COM
// caller reads the table from the very start of the object.
struct Object {
    void **table;
    Kind kind;
    // One-based position in the vector of its kind, so product 3 is ledger.products[2].
    int id;
    // Zero marks a released object, which stays in memory and can still be named in an error.
    LONG refs;
};

struct List : Object {
    // A count rather than a flag: zero exposes calls made before Initialize, and anything above
    // one a repeated Initialize.
    int initialisations;
    ULONG category;
};

struct Product : Object {
    // Points into ledger.scenario, so it holds only while the scenario's vectors stay as they were
    // loaded.
    const ProductSpec *spec;
};

struct Name {
    BSTR text;
    // The product's one-based id, not an index.
    int product;
    // Entries stay after the free, because a later name may be allocated at the same address; this
    // tells the old entry from the new one.
    bool freed;
};

// The one instance of the library's state; objects are never freed, so that
// a use after release is reported rather than crashing.
struct Ledger {
    // Empty when no ledger is wanted; the watch on frees and the closing checks are then skipped
    // as well.
    std::wstring path;
    std::string errors;
    Scenario scenario;
    std::vector<List *> lists;
    std::vector<Product *> products;
    std::vector<Name> names;
    int creations = 0;
    // Null as long as nothing has been patched, which tells UnwatchFrees that there is nothing to
    // restore.
    void **importSlot = nullptr;
    void *realSysFreeString = nullptr;
};

Ledger ledger;

// Declared early because GetItem needs it, while its definition needs productTable, which comes
// after the methods.
Product *NewProduct(const ProductSpec *spec);

void Error(const Object *object, const char *what)
{
    char line[160];
    snprintf(line, sizeof line, "error: %s %d: %s\n", object->kind == KIND_LIST ? "list" : "product", object->id, what);
    ledger.errors += line;
}

// Every entry point but Release starts here: a released object must not be
// touched again.
bool Usable(Object *object, const char *method)
{
    if (object->refs > 0)
        return true;
    // The temporary string lives until the end of the full expression, so its c_str() is valid
    // throughout the call.
    Error(object, (std::string(method) + " called after release").c_str());
    return false;
}

// Runs when a product's last reference goes, and adds one error for each of its names still
// unfreed. The rule it enforces is that names are freed before their product is released.
void NoteRelease(Product *product)
{
    for (const Name &name : ledger.names)
        if (name.product == product->id && !name.freed)
            Error(product, "released before its name was freed");
}

// The slot number is a template argument because a table entry has no other way to know its
// position; each instance is a function of its own.
template <int Slot> HRESULT STDMETHODCALLTYPE UnexpectedSlot(Object *object)
{
    char what[40];
    snprintf(what, sizeof what, "slot %d called", Slot);
    Error(object, what);
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE QueryInterface(Object *object, REFIID iid, void **result)
{
    *result = nullptr;
    if (!Usable(object, "QueryInterface"))
        return E_UNEXPECTED;
    // Only a list answers to the list interface; a product accepts just IUnknown and IDispatch.
    bool listInterface = object->kind == KIND_LIST && IsEqualGUID(iid, kListInterfaceId);
    if (!listInterface && !IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IDispatch))
        return E_NOINTERFACE;
    // One table serves every accepted interface, so the same pointer is returned, with a new
    // reference that the caller must release.
    object->refs++;
    *result = object;
    return S_OK;
}

ULONG STDMETHODCALLTYPE AddRef(Object *object)
{
    if (!Usable(object, "AddRef"))
        return 0;
    return (ULONG)++object->refs;
}

ULONG STDMETHODCALLTYPE Release(Object *object)
{
    // Checked before the decrement so that the count cannot fall below zero; otherwise the closing
    // check for a nonzero count would also report this object as never released.
    if (object->refs == 0) {
        Error(object, "released once too often");
        return 0;
    }
    if (--object->refs == 0 && object->kind == KIND_PRODUCT)
        NoteRelease(static_cast<Product *>(object));
    return (ULONG)object->refs;
}

const CategorySpec *Category(const List *list)
{
    for (const CategorySpec &category : ledger.scenario.categories)
        if (category.category == list->category)
            return &category;
    // A category the scenario doesn't mention acts as one that succeeds with no products. It is
    // static because its address is returned.
    static const CategorySpec empty;
    return &empty;
}

HRESULT STDMETHODCALLTYPE Initialize(List *list, ULONG category)
{
    if (!Usable(list, "Initialize"))
        return E_UNEXPECTED;
    // A second call is reported but still takes effect, switching the list to the new category.
    if (++list->initialisations > 1)
        Error(list, "initialised twice");
    // Stored before the result is looked up, since Category reads it. A scenario failure still
    // leaves the list counted as initialised.
    list->category = category;
    return Category(list)->initialize;
}

bool Initialised(List *list, const char *method)
{
    // Tested first, so a released list yields one error, not a second one about initialisation.
    if (!Usable(list, method))
        return false;
    if (list->initialisations > 0)
        return true;
    Error(list, (std::string(method) + " called before Initialize").c_str());
    return false;
}

// On failure the count is still written, so that a caller that ignored the
// result would print lines and show it.
HRESULT STDMETHODCALLTYPE GetCount(List *list, LONG *count)
{
    if (!Initialised(list, "get_Count"))
        return E_UNEXPECTED;
    // With two products and no count given, the caller gets 2; with a count of 5 it gets 5, though
    // GetItem still serves only indexes 0 and 1.
    const CategorySpec *category = Category(list);
    *count = category->hasCount ? category->count : (LONG)category->products.size();
    return category->countResult;
}

HRESULT STDMETHODCALLTYPE GetItem(List *list, ULONG index, Product **result)
{
    *result = nullptr;
    if (!Initialised(list, "get_Item"))
        return E_UNEXPECTED;
    const CategorySpec *category = Category(list);
    // The limit is the real number of products, not the count reported. The index is unsigned, so
    // -1 arrives as 4294967295 and is refused.
    if (index >= category->products.size())
        return E_INVALIDARG;
    const ProductSpec &spec = category->products[index];
    // Only failure codes stop here; S_FALSE still delivers a product and is passed on.
    if (FAILED(spec.itemResult))
        return spec.itemResult;
    *result = NewProduct(&spec);
    return spec.itemResult;
}

HRESULT STDMETHODCALLTYPE GetProductName(Product *product, BSTR *result)
{
    *result = nullptr;
    if (!Usable(product, "get_ProductName"))
        return E_UNEXPECTED;
    const ProductSpec *spec = product->spec;
    // In both cases the caller's pointer stays null and no name is recorded, so none is expected
    // back.
    if (FAILED(spec->nameResult) || spec->nullName)
        return spec->nameResult;
    *result = SysAllocStringLen(spec->name.data(), (UINT)spec->name.size());
    // Each call allocates and records a new string, so asking twice for one product's name calls
    // for two frees.
    ledger.names.push_back(Name{*result, product->id, false});
    return spec->nameResult;
}

HRESULT STDMETHODCALLTYPE GetProductState(Product *product, LONG *state)
{
    if (!Usable(product, "get_ProductState"))
        return E_UNEXPECTED;
    *state = product->spec->state;
    return product->spec->stateResult;
}

// Slots 0 to 2 are IUnknown's, 3 to 6 IDispatch's, which the tool never
// calls; each interface's own methods start at slot 7. The trailing slots
// stand for the methods the platform declares after the ones the tool uses.
#define DISPATCH_SLOTS                                                                                                 \
    (void *)QueryInterface, (void *)AddRef, (void *)Release, (void *)UnexpectedSlot<3>, (void *)UnexpectedSlot<4>,     \
        (void *)UnexpectedSlot<5>, (void *)UnexpectedSlot<6>

// Callers pick a method by position alone, and the casts to void * remove type checking: a swapped
// entry would compile and then receive another method's arguments.
void *listTable[] = {
    DISPATCH_SLOTS,
    (void *)Initialize,         // 7
    (void *)GetCount,           // 8
    (void *)GetItem,            // 9
    (void *)UnexpectedSlot<10>, // 10
    (void *)UnexpectedSlot<11>, // 11
};

void *productTable[] = {
    DISPATCH_SLOTS,
    (void *)GetProductName,     // 7
    (void *)GetProductState,    // 8
    (void *)UnexpectedSlot<9>,  // 9
    (void *)UnexpectedSlot<10>, // 10
    (void *)UnexpectedSlot<11>, // 11
};

// A new object with one reference, kept in `all` for good.
template <typename T> T *NewObject(void **table, Kind kind, std::vector<T *> *all)
{
    // The parentheses zero the members, so a list starts with no initialisations and a product
    // with a null spec.
    T *object = new T();
    object->table = table;
    object->kind = kind;
    // Taken before the object is added: the first gets id 1 and lands at index 0.
    object->id = (int)all->size() + 1;
    object->refs = 1;
    all->push_back(object);
    return object;
}

List *NewList()
{
    return NewObject(listTable, KIND_LIST, &ledger.lists);
}

Product *NewProduct(const ProductSpec *spec)
{
    Product *product = NewObject(productTable, KIND_PRODUCT, &ledger.products);
    product->spec = spec;
    return product;
}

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
    // The factory has static storage and is never destroyed, so AddRef and Release return fixed
    // nonzero values and count nothing.
    return 2;
}

ULONG STDMETHODCALLTYPE FactoryRelease(IClassFactory *)
{
    return 1;
}

// The scenario's "create N" lines decide the Nth creation's result.
HRESULT STDMETHODCALLTYPE FactoryCreateInstance(IClassFactory *, IUnknown *outer, REFIID iid, void **result)
{
    *result = nullptr;
    // Counted before the checks, so a refused request uses up a number too: if the first call asks
    // for aggregation, the next one is creation 2.
    int creation = ++ledger.creations;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    if (!IsEqualGUID(iid, kListInterfaceId) && !IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IDispatch))
        return E_NOINTERFACE;
    HRESULT outcome = S_OK;
    // There is no early exit, so the last matching line wins: E_FAIL and then S_OK for creation 2
    // gives S_OK.
    for (const CreationSpec &spec : ledger.scenario.creations)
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

// The order is that of IClassFactory: IUnknown's three methods, then CreateInstance and
// LockServer.
void *factoryTable[] = {
    (void *)FactoryQueryInterface, (void *)FactoryAddRef,     (void *)FactoryRelease,
    (void *)FactoryCreateInstance, (void *)FactoryLockServer,
};

// Laid out as a COM object whose only member is its table pointer, which is what lets
// DllGetClassObject cast its address to IClassFactory.
struct {
    void **table;
} factory = {factoryTable};

// Receives the program's calls to SysFreeString through the patched import slot, so its signature
// and calling convention must match that function's.
void WINAPI WatchedSysFreeString(BSTR text)
{
    bool known = false;
    for (Name &name : ledger.names) {
        // If name 1 was freed and name 2 then got the same address, the first entry is skipped and
        // the second is marked.
        if (name.text != text || name.freed)
            continue;
        name.freed = true;
        known = true;
        if (ledger.products[name.product - 1]->refs == 0)
            Error(ledger.products[name.product - 1], "name freed after the product was released");
        break;
    }
    // Freeing a null BSTR is allowed and does nothing, so it is no error.
    if (!known && text != nullptr)
        ledger.errors += "error: a string freed that is not an unfreed name\n";
    // Passed on whether known or not, through the saved address, so that the program's memory is
    // handled as it would be without the watch.
    reinterpret_cast<void(WINAPI *)(BSTR)>(ledger.realSysFreeString)(text);
}

// Finds the program's import slot for a function: the program's frees of
// names cannot otherwise be seen from inside the library.
void **ImportSlot(HMODULE module, void *function)
{
    // A module handle is the module's base address, and the offsets in its headers count from
    // there.
    BYTE *base = reinterpret_cast<BYTE *>(module);
    IMAGE_NT_HEADERS *headers =
        reinterpret_cast<IMAGE_NT_HEADERS *>(base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
    IMAGE_DATA_DIRECTORY imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return nullptr;
    auto *descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
    // Both arrays end with a zeroed entry rather than carrying a length.
    for (; descriptor->Name != 0; descriptor++) {
        // FirstThunk leads to the table the loader has filled with resolved addresses, so a slot
        // can be found by comparing pointers instead of names.
        auto *thunk = reinterpret_cast<IMAGE_THUNK_DATA *>(base + descriptor->FirstThunk);
        for (; thunk->u1.Function != 0; thunk++)
            if (reinterpret_cast<void *>(thunk->u1.Function) == function)
                return reinterpret_cast<void **>(&thunk->u1.Function);
    }
    return nullptr;
}

void PatchSlot(void **slot, void *value)
{
    // Import slots may lie in read-only pages, so writing is enabled first. The second call
    // restores the old protection and reuses the variable because VirtualProtect requires
    // somewhere to put the previous value.
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

void WatchFrees()
{
    ledger.realSysFreeString =
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"oleaut32.dll"), "SysFreeString"));
    // A null name means the program's executable, so only frees made through its own import table
    // are seen, not those made by other modules.
    ledger.importSlot = ImportSlot(GetModuleHandleW(nullptr), ledger.realSysFreeString);
    if (ledger.importSlot == nullptr) {
        ledger.errors += "error: the program does not import SysFreeString\n";
        return;
    }
    PatchSlot(ledger.importSlot, reinterpret_cast<void *>(WatchedSysFreeString));
}

void UnwatchFrees()
{
    // Without this, the program's next free after FreeLibrary would jump into unmapped code.
    if (ledger.importSlot != nullptr)
        PatchSlot(ledger.importSlot, ledger.realSysFreeString);
}

std::wstring EnvironmentValue(const wchar_t *variable)
{
    wchar_t value[MAX_PATH * 2];
    DWORD length = GetEnvironmentVariableW(variable, value, sizeof value / sizeof value[0]);
    // The call returns 0 for an unset variable and the required size when the buffer is too small.
    // Values of 520 units or more therefore count as unset.
    if (length == 0 || length >= sizeof value / sizeof value[0])
        return std::wstring();
    return std::wstring(value, length);
}

std::string LoadedFrom(HMODULE module)
{
    wchar_t path[MAX_PATH];
    wchar_t system[MAX_PATH];
    DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    UINT systemLength = GetSystemDirectoryW(system, MAX_PATH);
    // The file must sit directly in the system directory. For C:\windows\system32 (19 characters),
    // path[19] must be a backslash with no other after it; the length test comes first to keep
    // that index within the path.
    bool fromSystem = length > systemLength && path[systemLength] == L'\\' &&
                      CompareStringOrdinal(path, (int)systemLength, system, (int)systemLength, TRUE) == CSTR_EQUAL &&
                      wcschr(path + systemLength + 1, L'\\') == nullptr;
    if (fromSystem)
        return "loaded from the system directory\n";
    // One UTF-16 unit takes at most three bytes in UTF-8, so the converted path always fits.
    char narrow[MAX_PATH * 3];
    WideCharToMultiByte(CP_UTF8, 0, path, -1, narrow, sizeof narrow, nullptr, nullptr);
    return std::string("loaded from ") + narrow + "\n";
}

void AppendToLedger(const std::string &text)
{
    // Append access puts each write at the end of the file, so earlier runs' accounts are kept.
    HANDLE file = CreateFileW(ledger.path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(file);
}

// One fault can show up twice: a name left unfreed when its product was released has been reported
// then, and is reported here again as never freed.
void CheckEverythingReturned()
{
    for (List *list : ledger.lists)
        if (list->refs != 0)
            Error(list, "never released");
    for (Product *product : ledger.products)
        if (product->refs != 0)
            Error(product, "never released");
    for (const Name &name : ledger.names)
        if (!name.freed)
            Error(ledger.products[name.product - 1], "name never freed");
}

void Attach(HMODULE module)
{
    std::wstring scenarioPath = EnvironmentValue(L"WSC_SCENARIO");
    // No scenario at all is no error: each category is then empty and each creation succeeds.
    if (!scenarioPath.empty() && !LoadScenario(scenarioPath, &ledger.scenario))
        ledger.errors += "error: the scenario cannot be read\n";
    ledger.path = EnvironmentValue(L"WSC_LEDGER");
    if (ledger.path.empty())
        return;
    // Written at once rather than with the rest, so it is there even if the process dies before
    // the library is detached.
    AppendToLedger(LoadedFrom(module));
    WatchFrees();
}

void Detach(bool processEnding)
{
    if (ledger.path.empty())
        return;
    // Restoring the slot matters only when the program goes on running without the library.
    if (!processEnding)
        UnwatchFrees();
    // Must come before the ledger is written, as it adds to ledger.errors.
    CheckEverythingReturned();
    char summary[120];
    snprintf(summary, sizeof summary, "unloaded at %s: %d lists, %d products, %d names\n",
             processEnding ? "exit" : "FreeLibrary", (int)ledger.lists.size(), (int)ledger.products.size(),
             (int)ledger.names.size());
    AppendToLedger(ledger.errors + summary);
}

} // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID iid, void **result)
{
    *result = nullptr;
    if (!IsEqualGUID(classId, kClassId))
        return CLASS_E_CLASSNOTAVAILABLE;
    return FactoryQueryInterface(reinterpret_cast<IClassFactory *>(&factory), iid, result);
}

// Stays loaded until the process ends, so that the account is complete.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return S_FALSE;
}

// Registers the class under HKLM\Software\Classes\CLSID for this module's path.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer()
{
    HMODULE module = nullptr;
    // Looking the module up by an address inside it gives this library rather than the executable.
    // The reference count is left alone, so no FreeLibrary is owed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&DllRegisterServer), &module);
    wchar_t path[MAX_PATH];
    DWORD pathLength = GetModuleFileNameW(module, path, MAX_PATH);
    // The braced GUID text takes 38 characters and a terminator, 39 in all.
    wchar_t classText[40];
    StringFromGUID2(kClassId, classText, 40);
    std::wstring keyName = std::wstring(L"Software\\Classes\\CLSID\\") + classText + L"\\InprocServer32";
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    static const wchar_t model[] = L"Apartment";
    // The null value name sets the key's default value, where COM looks for the library's path.
    // The size is in bytes and includes the terminator, which pathLength leaves out.
    LONG status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(path),
                                 (pathLength + 1) * sizeof(wchar_t));
    if (status == ERROR_SUCCESS)
        status = RegSetValueExW(key, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE *>(model), sizeof model);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

// On detach, a non-null `reserved` means the process is ending and null means FreeLibrary.
// Attaching succeeds even if the scenario cannot be read; that failure goes to the ledger instead.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void *reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        Attach(module);
    else if (reason == DLL_PROCESS_DETACH)
        Detach(reserved != nullptr);
    return TRUE;
}
