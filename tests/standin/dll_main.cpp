// The stand-in's entry point. Loaded, it reads the scenario that WSC_SCENARIO
// names and notes where it was loaded from in the ledger that WSC_LEDGER
// names; unloaded, it adds the faults found and what it handed out in all.
#include "ledger.h"
#include "standin.h"

namespace {

// Set once by Attach. While it is empty no ledger is written, frees are not watched and Detach
// does nothing.
std::wstring ledgerPath;

// Gives an empty string for a variable that is unset, empty or too long for the buffer. When the
// value does not fit, the returned length is the size needed, hence the test against the buffer
// size.
std::wstring EnvironmentValue(const wchar_t *variable)
{
    wchar_t value[MAX_PATH * 2];
    DWORD length = GetEnvironmentVariableW(variable, value, sizeof value / sizeof value[0]);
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
    // The file must lie directly in the system directory: with C:\Windows\System32, 19 characters
    // long, path[19] must be a backslash and no other may follow it. Case is ignored.
    bool fromSystem = length > systemLength && path[systemLength] == L'\\' &&
                      CompareStringOrdinal(path, (int)systemLength, system, (int)systemLength, TRUE) == CSTR_EQUAL &&
                      wcschr(path + systemLength + 1, L'\\') == nullptr;
    if (fromSystem)
        return kFromSystemDirectory;
    // One UTF-16 unit takes at most three bytes in UTF-8.
    char narrow[MAX_PATH * 3];
    WideCharToMultiByte(CP_UTF8, 0, path, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

// Opens and closes the file on each call, adding to what is there; if it cannot be opened, the
// text is dropped.
void AppendToLedger(const std::string &text)
{
    HANDLE file = CreateFileW(ledgerPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(file);
}

void Attach(HMODULE module)
{
    std::wstring scenarioPath = EnvironmentValue(L"WSC_SCENARIO");
    if (!scenarioPath.empty() && !LoadScenario(scenarioPath, &standin.scenario))
        standin.errors += LedgerError("the scenario cannot be read");
    ledgerPath = EnvironmentValue(L"WSC_LEDGER");
    if (ledgerPath.empty())
        return;
    AppendToLedger(LedgerLoaded(LoadedFrom(module)));
    WatchFrees();
}

void Detach(bool processEnding)
{
    if (ledgerPath.empty())
        return;
    // After FreeLibrary the program runs on, so its import must not keep pointing into this
    // unloaded library.
    if (!processEnding)
        UnwatchFrees();
    // Must come before the append, since it adds its faults to standin.errors.
    CheckEverythingReturned();
    AppendToLedger(standin.errors + LedgerUnloaded(processEnding ? kAtExit : kAtFreeLibrary, (int)standin.lists.size(),
                                                   (int)standin.products.size(), (int)standin.names.size()));
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void *reserved)
{
    // On detach, reserved is null for FreeLibrary and non-null when the process is ending.
    if (reason == DLL_PROCESS_ATTACH)
        Attach(module);
    else if (reason == DLL_PROCESS_DETACH)
        Detach(reserved != nullptr);
    return TRUE;
}
