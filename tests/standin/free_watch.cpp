// The watch on the program's frees: the stand-in takes over the program's
// import of SysFreeString, since the program's frees of names cannot
// otherwise be seen from inside the library.
#include "ledger.h"
#include "standin.h"

namespace {

// The patched entry in the program's import table; null until WatchFrees finds one, and then
// UnwatchFrees has nothing to restore.
void **importSlot = nullptr;
void(WINAPI *realSysFreeString)(BSTR) = nullptr;

void WINAPI WatchedSysFreeString(BSTR text)
{
    // Noted before the real free, while the address still belongs to this string: names are
    // matched by address, which a later allocation may reuse.
    NoteNameFreed(text);
    realSysFreeString(text);
}

// Finds the program's import slot for a function.
void **ImportSlot(HMODULE module, void *function)
{
    BYTE *base = reinterpret_cast<BYTE *>(module);
    IMAGE_NT_HEADERS *headers =
        reinterpret_cast<IMAGE_NT_HEADERS *>(base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
    IMAGE_DATA_DIRECTORY imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return nullptr;
    auto *descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
    for (; descriptor->Name != 0; descriptor++) {
        // FirstThunk is the table the loader has filled with resolved addresses, so the function
        // is found by its address, not by its name. A zero entry ends each table.
        auto *thunk = reinterpret_cast<IMAGE_THUNK_DATA *>(base + descriptor->FirstThunk);
        for (; thunk->u1.Function != 0; thunk++)
            if (reinterpret_cast<void *>(thunk->u1.Function) == function)
                return reinterpret_cast<void **>(&thunk->u1.Function);
    }
    return nullptr;
}

void PatchSlot(void **slot, void *value)
{
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    *slot = value;
    // The old protection is put back. VirtualProtect fails without a place for the previous value,
    // so the same variable serves again.
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

} // namespace

void WatchFrees()
{
    realSysFreeString =
        reinterpret_cast<void(WINAPI *)(BSTR)>(GetProcAddress(GetModuleHandleW(L"oleaut32.dll"), "SysFreeString"));
    // GetModuleHandleW(nullptr) is the program's executable, so only calls through its own import
    // table are diverted, not those of other modules.
    importSlot = ImportSlot(GetModuleHandleW(nullptr), reinterpret_cast<void *>(realSysFreeString));
    if (importSlot == nullptr) {
        standin.errors += LedgerError("the program does not import SysFreeString");
        return;
    }
    PatchSlot(importSlot, reinterpret_cast<void *>(WatchedSysFreeString));
}

void UnwatchFrees()
{
    if (importSlot != nullptr)
        PatchSlot(importSlot, reinterpret_cast<void *>(realSysFreeString));
}
