// End-to-end tests: the real secstatus.exe, run under Wine against the
// stand-in Security Center, its output compared byte for byte.
//
// Usage: secstatus_test TOOL_EXE STAND_IN_DIR [gtest options]
// Either path may be relative to the working folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "repeated_text.h"
#include "standin/ledger.h"
#include "whole_file.h"

namespace {

std::wstring toolPath;
std::wstring standinDirectory;

std::wstring SystemDirectory()
{
    wchar_t path[MAX_PATH];
    GetSystemDirectoryW(path, MAX_PATH);
    return path;
}

std::wstring WorkDirectory()
{
    wchar_t path[MAX_PATH];
    GetTempPathW(MAX_PATH, path);
    std::wstring directory = std::wstring(path) + L"secstatus-test";
    CreateDirectoryW(directory.c_str(), nullptr);
    return directory;
}

std::wstring WorkFile(const wchar_t *name)
{
    return WorkDirectory() + L"\\" + name;
}

void WriteWholeFile(const std::wstring &path, const std::string &text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(file);
}

// Puts one build of the stand-in into system32 as wscapi.dll, or none, for
// as long as it lives; then the full stand-in, which every other test finds
// there, is back, however the test ended.
class SystemStandin {
public:
    explicit SystemStandin(const wchar_t *variant) { Install(variant); }
    ~SystemStandin() { Install(L"wscapi"); }
    SystemStandin(const SystemStandin &) = delete;
    SystemStandin &operator=(const SystemStandin &) = delete;

    static constexpr const wchar_t *none = nullptr;

private:
    static void Install(const wchar_t *variant)
    {
        std::wstring installed = SystemDirectory() + L"\\wscapi.dll";
        DeleteFileW(installed.c_str());
        if (variant == none)
            return;
        std::wstring source = standinDirectory + L"\\" + variant + L".dll";
        EXPECT_TRUE(CopyFileW(source.c_str(), installed.c_str(), FALSE)) << "cannot install the stand-in";
    }
};

enum class Input { Closed, EmptyFile, Open };

// One run of the tool, with its standard input and output as pipes (or an
// empty file) and its standard error as a file.
class ToolRun {
public:
    ToolRun(const std::string &scenario, Input input, const std::vector<std::wstring> &arguments = {},
            const std::wstring &program = toolPath)
    {
        WriteWholeFile(WorkFile(L"scenario.txt"), scenario);
        DeleteFileW(WorkFile(L"ledger.txt").c_str());
        SetEnvironmentVariableW(L"WSC_SCENARIO", WorkFile(L"scenario.txt").c_str());
        SetEnvironmentVariableW(L"WSC_LEDGER", WorkFile(L"ledger.txt").c_str());
        Start(input, arguments, program);
    }

    ~ToolRun()
    {
        if (process_ != nullptr) {
            if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT)
                TerminateProcess(process_, 99);
            CloseHandle(process_);
        }
        Close(&input_);
        Close(&output_);
    }

    bool started() const { return process_ != nullptr; }
    DWORD startError() const { return startError_; }

    // Reads standard output until it ends, until it holds `until` bytes, or
    // until the time is up; returns what has been read so far.
    const std::string &Read(DWORD milliseconds, size_t until = std::string::npos)
    {
        ULONGLONG deadline = GetTickCount64() + milliseconds;
        while (output_ != nullptr && read_.size() < until && GetTickCount64() < deadline) {
            DWORD available = 0;
            if (!PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr)) {
                Close(&output_);
                break;
            }
            if (available == 0) {
                Sleep(5);
                continue;
            }
            char block[4096];
            DWORD got = 0;
            if (ReadFile(output_, block, available < sizeof block ? available : (DWORD)sizeof block, &got, nullptr))
                read_.append(block, got);
        }
        return read_;
    }

    void Type(const char *text)
    {
        DWORD written = 0;
        WriteFile(input_, text, (DWORD)strlen(text), &written, nullptr);
    }

    bool Exited(DWORD milliseconds) { return WaitForSingleObject(process_, milliseconds) == WAIT_OBJECT_0; }

    DWORD ExitCode()
    {
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        return code;
    }

    static std::string Errors() { return ReadWholeFile(WorkFile(L"errors.txt")); }

private:
    static void Close(HANDLE *handle)
    {
        if (*handle != nullptr)
            CloseHandle(*handle);
        *handle = nullptr;
    }

    static HANDLE InputHandle(Input input, HANDLE *ours)
    {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE theirs = nullptr;
        if (input == Input::EmptyFile) {
            WriteWholeFile(WorkFile(L"empty.txt"), "");
            HANDLE file = CreateFileW(WorkFile(L"empty.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                                      OPEN_EXISTING, 0, nullptr);
            EXPECT_NE(file, INVALID_HANDLE_VALUE) << "cannot open the empty input file";
            return file;
        }
        CreatePipe(&theirs, ours, &inherit, 0);
        SetHandleInformation(*ours, HANDLE_FLAG_INHERIT, 0);
        return theirs;
    }

    void Start(Input input, const std::vector<std::wstring> &arguments, const std::wstring &program)
    {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE childInput = InputHandle(input, &input_);
        HANDLE childOutput = nullptr;
        CreatePipe(&output_, &childOutput, &inherit, 0);
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        HANDLE childErrors = CreateFileW(WorkFile(L"errors.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                         CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = childErrors;
        std::wstring commandLine = L"\"" + program + L"\"";
        for (const std::wstring &argument : arguments)
            commandLine += L" " + argument;
        std::wstring directory = program.substr(0, program.rfind(L'\\'));
        PROCESS_INFORMATION started = {};
        if (CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, directory.c_str(),
                           &startup, &started)) {
            process_ = started.hProcess;
            CloseHandle(started.hThread);
        } else {
            startError_ = GetLastError();
        }
        CloseHandle(childInput);
        CloseHandle(childOutput);
        CloseHandle(childErrors);
        if (input == Input::Closed)
            Close(&input_);
    }

    HANDLE process_ = nullptr;
    DWORD startError_ = 0;
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    std::string read_;
};

struct Outcome {
    std::string output;
    std::string ledger;
    bool ledgerWritten;
};

// Runs the tool to its end, with standard input at its end from the start,
// and checks what every run must show: nothing on standard error, status 0.
Outcome RunTool(const std::string &scenario, Input input = Input::Closed,
                const std::vector<std::wstring> &arguments = {}, const std::wstring &program = toolPath)
{
    Outcome outcome;
    {
        ToolRun run(scenario, input, arguments, program);
        EXPECT_TRUE(run.started()) << "cannot start the tool: error " << run.startError();
        outcome.output = run.Read(30000);
        EXPECT_TRUE(run.Exited(30000)) << "the tool did not end";
        EXPECT_EQ(run.ExitCode(), 0u);
    }
    EXPECT_EQ(ToolRun::Errors(), "");
    outcome.ledger = ReadWholeFile(WorkFile(L"ledger.txt"), &outcome.ledgerWritten);
    return outcome;
}

const char header[] = "Sec. Software Status:\r\n";

std::string Line(const std::string &name, const char *state, const char *tag)
{
    return "\t" + name + ": " + state + " (" + tag + ")\r\n";
}

// What the stand-in handed out in a run.
struct Handed {
    int lists, products, names;
};

// The ledger of a clean run: COM keeps the library loaded to the end unless
// the tool, lacking an export, unloads it at once.
std::string ExpectedLedger(Handed handed, const char *unloadedAt = kAtExit)
{
    return LedgerLoaded(kFromSystemDirectory) + LedgerUnloaded(unloadedAt, handed.lists, handed.products, handed.names);
}

// Names each case of a table after its title.
template <typename Case> std::string TitleOf(const ::testing::TestParamInfo<Case> &info)
{
    return info.param.title;
}

// The tool must convert with the C runtime's locale, not the ANSI code page;
// the two differ here so that a mix-up shows.
TEST(Environment, AnsiCodePageIsNot936)
{
    EXPECT_NE(GetACP(), 936u);
}

// Six products, two in each category; the fault table changes one thing.
struct Product {
    const char *tag;
    const char *state;
    const char *name;
    const char *stateText;
};

const Product products[] = {
    {"AV", "0", "Defender", "enabled"},         {"AV", "1", "Norton", "disabled"},
    {"FW", "0", "Windows Firewall", "enabled"}, {"FW", "2", "ZoneAlarm", "temporarily disabled"},
    {"ASW", "3", "Spybot", "expired"},          {"ASW", "0", "Defender", "enabled"},
};

// The six products' scenario lines; `results` gives some of them the results
// of their calls (item=, name=, state=) or leaves their state unwritten
// (nostate).
std::string SixProducts(const std::map<int, std::string> &results = {})
{
    std::string scenario;
    for (int i = 0; i < 6; i++) {
        auto given = results.find(i);
        scenario += std::string("product ") + products[i].tag + " " + products[i].state + " " +
                    (given == results.end() ? "" : given->second + " ") + "\"" + products[i].name + "\"\n";
    }
    return scenario;
}

struct Fault {
    const char *title;
    std::string scenario;     // what the stand-in serves
    std::vector<int> printed; // the products whose lines come out, in order
    Handed handed;
    std::vector<int> unknownState = {}; // printed products whose state reads "unknown"
};

// clang-format off
const Fault faults[] = {
    {"NothingFails", SixProducts(), {0, 1, 2, 3, 4, 5}, {3, 6, 6}},
    {"FirstCreationFails", "create 1 E_FAIL\n" + SixProducts(), {2, 3, 4, 5}, {2, 4, 4}},
    {"SecondCreationFails", "create 2 0x80040154\n" + SixProducts(), {0, 1, 4, 5}, {2, 4, 4}},
    {"ThirdCreationFails", "create 3 0x8007000E\n" + SixProducts(), {0, 1, 2, 3}, {2, 4, 4}},
    {"AllCreationsFail", "create 1 E_FAIL\ncreate 2 E_FAIL\ncreate 3 E_FAIL\n" + SixProducts(), {}, {0, 0, 0}},
    {"InitializeFails", "init FW E_FAIL\n" + SixProducts(), {0, 1, 4, 5}, {3, 4, 4}},
    {"CountFails", "count ASW 0x8000FFFF\n" + SixProducts(), {0, 1, 2, 3}, {3, 4, 4}},
    {"FirstItemFails", SixProducts({{0, "item=E_FAIL"}}), {1, 2, 3, 4, 5}, {3, 5, 5}},
    {"LastItemFails", SixProducts({{5, "item=0x80070057"}}), {0, 1, 2, 3, 4}, {3, 5, 5}},
    {"NameFails", SixProducts({{2, "name=E_FAIL"}}), {0, 1, 3, 4, 5}, {3, 6, 5}},
    {"StateFails", SixProducts({{4, "state=0x80070005"}}), {0, 1, 2, 3, 5}, {3, 6, 6}},
    {"StateNotGiven", SixProducts({{3, "nostate"}}), {0, 1, 2, 3, 4, 5}, {3, 6, 6}, {3}},
    {"SuccessCodesOtherThanOk",
     "create 1 S_FALSE\ninit AV S_FALSE\ncount AV S_FALSE\n" +
         SixProducts({{0, "item=S_FALSE name=S_FALSE state=S_FALSE"}}),
     {0, 1, 2, 3, 4, 5}, {3, 6, 6}},
    {"CountLargerThanList", "count AV S_OK 4\n" + SixProducts(), {0, 1, 2, 3, 4, 5}, {3, 6, 6}},
    {"CountSmallerThanList", "count FW S_OK 1\n" + SixProducts(), {0, 1, 2, 4, 5}, {3, 5, 5}},
    {"CountZero", "count AV S_OK 0\n" + SixProducts(), {2, 3, 4, 5}, {3, 4, 4}},
    {"CountNegative", "count AV S_OK -1\n" + SixProducts(), {2, 3, 4, 5}, {3, 4, 4}},
};
// clang-format on

void PrintTo(const Fault &fault, std::ostream *out)
{
    *out << fault.title;
}

class FaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultTest, RemovesExactlyWhatFailedAndReturnsEverything)
{
    const Fault &fault = GetParam();
    std::string expected = header;
    for (int i : fault.printed) {
        bool unknown = std::count(fault.unknownState.begin(), fault.unknownState.end(), i) > 0;
        expected += Line(products[i].name, unknown ? "unknown" : products[i].stateText, products[i].tag);
    }
    Outcome outcome = RunTool(fault.scenario);
    EXPECT_EQ(outcome.output, expected);
    EXPECT_EQ(outcome.ledger, ExpectedLedger(fault.handed));
}

INSTANTIATE_TEST_SUITE_P(EachCall, FaultTest, ::testing::ValuesIn(faults), TitleOf<Fault>);

// The builds of the stand-in that lack one export.
struct MissingExport {
    const char *title;
    const wchar_t *variant;
};

const MissingExport missingExports[] = {
    {"ClassIdExportMissing", L"wscapi_without_clsid"},
    {"InterfaceIdExportMissing", L"wscapi_without_iid"},
};

void PrintTo(const MissingExport &missing, std::ostream *out)
{
    *out << missing.title;
}

class MissingExportTest : public ::testing::TestWithParam<MissingExport> {};

// Without both exports the tool prints nothing and unloads the library at
// once.
TEST_P(MissingExportTest, PrintsNothingAndUnloadsTheLibrary)
{
    SystemStandin installed(GetParam().variant);
    Outcome outcome = RunTool(SixProducts());
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.ledger, ExpectedLedger({0, 0, 0}, kAtFreeLibrary));
}

INSTANTIATE_TEST_SUITE_P(EachExport, MissingExportTest, ::testing::ValuesIn(missingExports), TitleOf<MissingExport>);

TEST(ReportTest, EveryStateHasItsWords)
{
    Outcome outcome = RunTool("product AV 0 \"a\"\nproduct AV 1 \"b\"\nproduct AV 2 \"c\"\nproduct AV 3 \"d\"\n"
                              "product AV 4 \"e\"\nproduct AV -1 \"f\"\nproduct AV 0x7FFFFFFF \"g\"\n");
    EXPECT_EQ(outcome.output, header + Line("a", "enabled", "AV") + Line("b", "disabled", "AV") +
                                  Line("c", "temporarily disabled", "AV") + Line("d", "expired", "AV") +
                                  Line("e", "unknown", "AV") + Line("f", "unknown", "AV") + Line("g", "unknown", "AV"));
}

TEST(ReportTest, NoProductsLeavesTheHeaderAlone)
{
    Outcome outcome = RunTool("");
    EXPECT_EQ(outcome.output, header);
    EXPECT_EQ(outcome.ledger, ExpectedLedger({3, 0, 0}));
}

// Names as the scenario writes them, and the bytes of code page 936 that the
// report must show for them.
struct NameCase {
    const char *title;
    std::string product;
    std::string shown;
};

// A line holds at most this many bytes before its line end; the longest name
// that fits leaves room for the rest of an enabled antivirus product's line.
const int lineLimit = 4095;
const int longestName = lineLimit - (int)strlen("\t: enabled (AV)");

const NameCase names[] = {
    {"PercentSigns", "\"100% %s %d %n %S %%\"", "\t100% %s %d %n %S %%: enabled (AV)\r\n"},
    {"Chinese", "\"\\u4e2d\\u6587\"", "\t\xD6\xD0\xCE\xC4: enabled (AV)\r\n"},
    {"LatinInCodePage", "\"Caf\\u00e9\"", "\tCaf\xA8\xA6: enabled (AV)\r\n"},
    {"EndsAtNul", "\"Ab\\u0000cd\"", "\tAb: enabled (AV)\r\n"},
    {"Null", "null", "\t(null): enabled (AV)\r\n"},
    {"Empty", "\"\"", "\t: enabled (AV)\r\n"},
    {"OutsideCodePage", "\"x\\ud55cy\"", "\tx?y: enabled (AV)\r\n"},
    {"SurrogatePair", "\"a\\ud83d\\ude00b\"", "\ta?b: enabled (AV)\r\n"},
    {"LoneSurrogates", "\"\\ude00\\ud83dx\\ud83d\"", "\t??x?: enabled (AV)\r\n"},
    {"LongestWholeLine", "\"" + std::string(longestName, 'a') + "\"",
     "\t" + std::string(longestName, 'a') + ": enabled (AV)\r\n"},
    {"OneByteTooLong", "\"" + std::string(longestName + 1, 'a') + "\"",
     "\t" + std::string(longestName + 1, 'a') + ": enabled (AV\r\n"},
    // After "\tx" the two-byte characters end one byte short of the limit.
    {"CutInsideCharacter", "\"x" + Repeat("\\u4e2d", 3000) + "\"", "\tx" + Repeat(zhong, (lineLimit - 2) / 2) + "\r\n"},
    {"CutBetweenCharacters", "\"" + Repeat("\\u4e2d", 3000) + "\"", "\t" + Repeat(zhong, (lineLimit - 1) / 2) + "\r\n"},
};

void PrintTo(const NameCase &name, std::ostream *out)
{
    *out << name.title;
}

class NameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameTest, IsShownInCodePage936)
{
    const NameCase &name = GetParam();
    Outcome outcome = RunTool("product AV 0 " + name.product + "\n");
    EXPECT_EQ(outcome.output, header + name.shown);
    EXPECT_EQ(outcome.ledger, ExpectedLedger({3, 1, name.product == "null" ? 0 : 1}));
}

INSTANTIATE_TEST_SUITE_P(Names, NameTest, ::testing::ValuesIn(names), TitleOf<NameCase>);

const char sample[] = "product AV 0 \"Defender\"\nproduct FW 1 \"Firewall\"\nproduct ASW 2 \"Spybot\"\n";
const std::string sampleReport = std::string(header) + Line("Defender", "enabled", "AV") +
                                 Line("Firewall", "disabled", "FW") + Line("Spybot", "temporarily disabled", "ASW");

TEST(ReportTest, ArgumentsChangeNothing)
{
    Outcome outcome = RunTool(sample, Input::Closed, {L"/?", L"-h", L"--version", L"%s", L"x y"});
    EXPECT_EQ(outcome.output, sampleReport);
    EXPECT_EQ(outcome.ledger, ExpectedLedger({3, 3, 3}));
}

TEST(ReportTest, EndsAtOnceOnAnEmptyInputFile)
{
    EXPECT_EQ(RunTool(sample, Input::EmptyFile).output, sampleReport);
}

// The C runtime holds a redirected report in a block buffer, as Windows does,
// so the report can only be seen before the tool ends if it flushed.
TEST(ReportTest, WaitsForACharacterWithTheReportAlreadyOut)
{
    {
        ToolRun run(sample, Input::Open);
        ASSERT_TRUE(run.started());
        EXPECT_EQ(run.Read(15000, sampleReport.size()), sampleReport);
        EXPECT_FALSE(run.Exited(500)) << "the tool did not wait";
        run.Type("\n");
        EXPECT_TRUE(run.Exited(15000)) << "the tool did not end after a character";
        EXPECT_EQ(run.Read(5000), sampleReport);
        EXPECT_EQ(run.ExitCode(), 0u);
    }
    EXPECT_EQ(ToolRun::Errors(), "");
}

TEST(MissingLibraryTest, NoLibraryPrintsNothing)
{
    SystemStandin installed(SystemStandin::none);
    Outcome outcome = RunTool(sample);
    EXPECT_EQ(outcome.output, "");
    EXPECT_FALSE(outcome.ledgerWritten);
}

// A copy of the tool in a folder of its own with a wscapi.dll beside it,
// run from that folder, as from a Downloads folder.
std::wstring PlantedTool()
{
    std::wstring folder = WorkFile(L"downloads");
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring tool = folder + L"\\secstatus.exe";
    EXPECT_TRUE(CopyFileW(toolPath.c_str(), tool.c_str(), FALSE)) << "cannot copy the tool: error " << GetLastError();
    EXPECT_TRUE(CopyFileW((standinDirectory + L"\\wscapi.dll").c_str(), (folder + L"\\wscapi.dll").c_str(), FALSE))
        << "cannot plant wscapi.dll beside the tool: error " << GetLastError();
    return tool;
}

TEST(MissingLibraryTest, ALibraryBesideTheToolIsNeverLoaded)
{
    std::wstring tool = PlantedTool();
    {
        SystemStandin installed(SystemStandin::none);
        Outcome alone = RunTool(sample, Input::Closed, {}, tool);
        EXPECT_EQ(alone.output, "");
        EXPECT_FALSE(alone.ledgerWritten);
    }
    Outcome withSystemCopy = RunTool(sample, Input::Closed, {}, tool);
    EXPECT_EQ(withSystemCopy.output, sampleReport);
    EXPECT_EQ(withSystemCopy.ledger, ExpectedLedger({3, 3, 3}));
}

// What Explorer's Properties show, read as Windows reads it.
std::wstring VersionString(const std::vector<BYTE> &info, const wchar_t *name)
{
    void *value = nullptr;
    UINT length = 0;
    std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return L"(missing)";
    return std::wstring(static_cast<const wchar_t *>(value), length - 1);
}

TEST(Executable, CarriesItsVersion)
{
    DWORD size = GetFileVersionInfoSizeW(toolPath.c_str(), nullptr);
    ASSERT_NE(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(toolPath.c_str(), 0, size, info.data()));
    std::wstring version = L"" SECSTATUS_VERSION;
    EXPECT_EQ(VersionString(info, L"FileDescription"), L"Security Center product status report");
    EXPECT_EQ(VersionString(info, L"ProductName"), L"secstatus");
    EXPECT_EQ(VersionString(info, L"FileVersion"), version);
    EXPECT_EQ(VersionString(info, L"ProductVersion"), version);
    EXPECT_EQ(VersionString(info, L"OriginalFilename"), L"secstatus.exe");
    EXPECT_EQ(VersionString(info, L"InternalName"), L"secstatus");
    EXPECT_EQ(VersionString(info, L"LegalCopyright"), L"Copyright (c) 2026 the secstatus authors");

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    wchar_t numbers[48];
    swprintf(numbers, 48, L"%u,%u,%u,%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
             HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(std::wstring(numbers), L"" SECSTATUS_VERSION_NUMBERS);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, (DWORD)VFT_APP);
}

// A path as given, relative to the working folder or not, made whole.
std::wstring FullPath(const wchar_t *path)
{
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(path, MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? full : L"";
}

} // namespace

// Wide arguments: the paths may hold letters that the ANSI code page lacks.
int wmain(int argc, wchar_t **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        fprintf(stderr, "usage: secstatus_test TOOL_EXE STAND_IN_DIR [gtest options]\n");
        return 2;
    }
    toolPath = FullPath(argv[1]);
    standinDirectory = FullPath(argv[2]);
    return RUN_ALL_TESTS();
}
