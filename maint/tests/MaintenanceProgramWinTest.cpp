// D, C and Enter in the built Quillfern.exe, started as its own process from a copy in a folder
// of the test's own, with a temporary folder of its own.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>
#include <shellapi.h>
#include <winternl.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "maint/RemovalBatch.h"
#include "platform/WideText.h"
#include "tests/support/WinTestSupport.h"

namespace {

using wintest::ChildProcess;

// Expected texts, written out as literals so the tests never compare against the program's own
// builders: the explorer argument for C, the two maker pages, and the query that follows the page
// after Yes.
constexpr char kCalibrationTarget[] = "shell:::{80F3F1D5-FECA-45F3-BC32-752C152E456E}";
constexpr char kInternationalPage[] = "https://quillfern.example/";
constexpr char kGermanPage[] = "https://quillfern.example/de/";
constexpr char kUninstallQuery[] = "?seite=Microsoft/Quillfern/Uninstall";

// Wine's ntdll exports wine_get_version and the one in Windows does not; the browser tests need
// Wine's launcher and are skipped elsewhere.
bool UnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string ToAnsi(const std::wstring& text) {
    // Measures first, then converts; a size of 0 or less gives an empty string. Characters the
    // ANSI code page lacks become its default character.
    const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

// The batch's code page: the command interpreter reads batches in the OEM code page.
std::string ToOem(const std::wstring& text) {
    // The same two calls as ToAnsi but in the OEM code page, so the expected batch is built in the
    // bytes it is compared against.
    const int size = WideCharToMultiByte(CP_OEMCP, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_OEMCP, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                        size, nullptr, nullptr);
    return bytes;
}

bool AnsiCodePageHolds(const std::wstring& text) {
    // WC_NO_BEST_FIT_CHARS rules out lookalike substitutes, so only an exact mapping counts;
    // usedDefault turns true as soon as one character has no mapping, for example a Cyrillic
    // letter under a Western code page.
    BOOL usedDefault = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()),
                        nullptr, 0, nullptr, &usedDefault);
    return !usedDefault;
}

std::wstring Unique() {
    // Process id and millisecond tick: different for processes running at once, though two calls
    // within one tick of the same process give the same text.
    return std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount());
}

std::set<std::wstring> FilesIn(const std::wstring& folder) {
    // A sorted set in code-unit order, so Describe gives stable text: uppercase sorts first,
    // putting "Quillfern.ini" before "notes.txt". A missing folder gives an empty set.
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.insert(name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::string Describe(const std::set<std::wstring>& names) {
    // Every name is followed by "; ", so an empty set gives an empty string.
    std::string text;
    for (const std::wstring& name : names) {
        text += ToAnsi(name) + "; ";
    }
    return text;
}

bool WaitUntilGone(const std::wstring& path, DWORD milliseconds) {
    // Polls every 50 ms; the unsigned tick difference stays correct across GetTickCount's
    // wraparound.
    const DWORD start = GetTickCount();
    while (wintest::FileExists(path)) {
        if (GetTickCount() - start >= milliseconds) {
            return false;
        }
        Sleep(50);
    }
    return true;
}

// An environment variable of this process, and so of the programs it starts, for a scope.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const wchar_t* name, const std::wstring& value) : name_(name) {
        // 32768 characters is the largest environment variable; a length of 0 or one that does not
        // fit leaves old_ empty, and the destructor then removes the variable.
        wchar_t buffer[32768];
        const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
        if (length > 0 && length < 32768) {
            old_ = std::wstring(buffer, length);
        }
        SetEnvironmentVariableW(name, value.c_str());
    }
    // Restores the saved value, or passes null, which deletes the variable, when none was saved.
    ~ScopedEnvironment() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; every caller passes a
    // literal.
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

// Holds a file open without delete sharing, as a running program holds its executable.
class FileHold {
  public:
    // Shares reading only, not deleting, so the removal batch cannot delete the file until
    // Release.
    explicit FileHold(const std::wstring& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~FileHold() { Release(); }
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;
    bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes once; later calls and the destructor then do nothing.
    void Release() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }

  private:
    HANDLE handle_;
};

// Wine hands web addresses to a Unix program named in its registry: for the scope that is a
// script that appends each address it gets to a log of the test's own.
class BrowserRecorder {
  public:
    BrowserRecorder() {
        const std::wstring unique = Unique();
        // The script writes to the Unix path, and the test reads the same log through its Windows
        // form.
        unixLog_ = std::string(QUILLFERN_MAINT_TEST_DIR) + "/browser-" + ToAnsi(unique) + ".log";
        log_ = wintest::ToWindowsPath(unixLog_);
        // A log left over from an earlier run would read as requests.
        DeleteFileW(log_.c_str());
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, nullptr, 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS) {
            // Without the key, ok_ stays false and the destructor leaves the registry alone.
            key_ = nullptr;
            return;
        }
        wchar_t old[1024] = {};
        // One character short of the zeroed buffer, so the value read ends with a null even when
        // it was stored without one.
        DWORD size = sizeof(old) - sizeof(wchar_t);
        DWORD type = 0;
        if (RegQueryValueExW(key_, L"Browsers", nullptr, &type, reinterpret_cast<BYTE*>(old),
                             &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            // A missing or non-string value leaves old_ empty, and the destructor then deletes
            // Browsers instead of restoring it.
            old_ = std::wstring(old);
        }
        const std::string command =
            "/bin/sh \"" + std::string(QUILLFERN_BROWSER_RECORDER) + "\" \"" + unixLog_ + "\"";
        // Widened char by char, which matches for ASCII paths; the size passed includes the
        // terminator.
        const std::wstring wide(command.begin(), command.end());
        ok_ = RegSetValueExW(
                  key_, L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                  static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    ~BrowserRecorder() {
        if (key_) {
            if (old_) {
                RegSetValueExW(key_, L"Browsers", 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(old_->c_str()),
                               static_cast<DWORD>((old_->size() + 1) * sizeof(wchar_t)));
            } else {
                RegDeleteValueW(key_, L"Browsers");
            }
            RegCloseKey(key_);
        }
        DeleteFileW(log_.c_str());
    }
    BrowserRecorder(const BrowserRecorder&) = delete;
    BrowserRecorder& operator=(const BrowserRecorder&) = delete;

    bool Ready() const { return ok_; }

    // A missing log reads as empty and blank lines are skipped, so no request gives an empty list.
    std::vector<std::string> Requests() const {
        std::vector<std::string> lines;
        std::istringstream in(wintest::ReadFileBytes(log_).value_or(""));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty()) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The requests once at least one came (the browser starts after the program asked).
    std::vector<std::string> WaitForRequests(DWORD milliseconds) const {
        const DWORD start = GetTickCount();
        while (Requests().empty() && GetTickCount() - start < milliseconds) {
            Sleep(50);
        }
        // After the first request or the timeout, waits a little longer, so a second request that
        // follows soon is also caught and one expected line can be told apart from two.
        Sleep(300);
        return Requests();
    }

  private:
    HKEY key_ = nullptr;
    std::optional<std::wstring> old_;
    std::string unixLog_;
    std::wstring log_;
    bool ok_ = false;
};

std::string Join(const std::vector<std::string>& lines) {
    // Ends each line with a newline, so one request gives its text plus a newline and none gives
    // an empty string, the forms the tests expect.
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

BOOL CALLBACK FindStaticText(HWND child, LPARAM context) {
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    // Stops the enumeration at the first Static control with text; a static without text, such as
    // a box's icon, is passed over.
    if (lstrcmpiW(name, L"Static") == 0 && GetWindowTextLengthW(child) > 0) {
        *reinterpret_cast<HWND*>(context) = child;
        return FALSE;
    }
    return TRUE;
}

// What AnswerMessageBox read from a box before answering it.
struct BoxSeen {
    std::wstring caption;
    std::wstring text;
    bool hadYesNoCancel = false;
};

// Answers a message box of the process: with a button's id, or 0 to close it as the title
// bar's close button does.
std::optional<BoxSeen> AnswerMessageBox(DWORD processId, DWORD milliseconds, int answer) {
    // #32770 is the dialog class that message boxes use.
    const HWND box = wintest::WaitForWindow(processId, L"#32770", milliseconds);
    if (!box) {
        return std::nullopt;
    }
    BoxSeen seen;
    seen.caption = wintest::WindowText(box);
    HWND label = nullptr;
    EnumChildWindows(box, FindStaticText, reinterpret_cast<LPARAM>(&label));
    seen.text = label ? wintest::WindowText(label) : L"";
    // True only when Yes, No and Cancel are all present.
    seen.hadYesNoCancel =
        GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO) && GetDlgItem(box, IDCANCEL);
    // Posted, not sent, so this returns without waiting for the box to close.
    if (answer == 0) {
        PostMessageW(box, WM_CLOSE, 0, 0);
    } else {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
    }
    return seen;
}

// The command line of another process, read from its process parameters.
std::wstring CommandLineOf(DWORD processId) {
    // Needs query and memory-read rights; a process that can't be opened gives an empty line.
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (!process) {
        return L"";
    }
    using QueryFunction = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<QueryFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    std::wstring commandLine;
    PROCESS_BASIC_INFORMATION basic = {};
    PEB peb = {};
    RTL_USER_PROCESS_PARAMETERS parameters = {};
    ULONG length = 0;
    // Goes from the basic information to the PEB, from the PEB to the process parameters and from
    // there to the command line's buffer. Any failed step, or a zero length, leaves the result
    // empty, and WatchStartedProcesses then looks again.
    if (query && query(process, ProcessBasicInformation, &basic, sizeof(basic), &length) == 0 &&
        ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof(peb), nullptr) &&
        ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof(parameters),
                          nullptr) &&
        parameters.CommandLine.Length > 0) {
        // The length is in bytes, so 20 bytes make 10 wchar_t.
        commandLine.resize(parameters.CommandLine.Length / sizeof(wchar_t));
        if (!ReadProcessMemory(process, parameters.CommandLine.Buffer, commandLine.data(),
                               parameters.CommandLine.Length, nullptr)) {
            commandLine.clear();
        }
    }
    CloseHandle(process);
    return commandLine;
}

// A child process and its command line, which stays empty until it could be read.
struct Started {
    DWORD processId;
    std::wstring commandLine;
};

std::vector<std::wstring> Arguments(const std::wstring& commandLine) {
    std::vector<std::wstring> arguments;
    int count = 0;
    // Split by the Windows argument rules; CommandLineToArgvW's array is freed with LocalFree.
    wchar_t** list = CommandLineToArgvW(commandLine.c_str(), &count);
    if (!list) {
        return arguments;
    }
    for (int i = 0; i < count; ++i) {
        arguments.emplace_back(list[i]);
    }
    LocalFree(list);
    return arguments;
}

// The ids running now; once they are passed as known, later watches count only processes started
// after this.
std::set<DWORD> RunningProcessIds() {
    std::set<DWORD> ids;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        ids.insert(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return ids;
}

// Processes the parent starts, caught while they run (Wine's explorer.exe ends soon when it
// has no window to show for its target), until `count` came with their command lines or the
// time is up. A process seen before its start-up has filled in its name and parameters is
// looked at again.
std::vector<Started> WatchStartedProcesses(DWORD parentId, std::set<DWORD>& known, size_t count,
                                           DWORD milliseconds) {
    std::vector<Started> started;
    // Counts only entries whose command line was read, so a child seen without one does not yet
    // count toward count.
    const auto complete = [&] {
        return std::count_if(started.begin(), started.end(), [](const Started& s) {
                   return !s.commandLine.empty();
               }) >= static_cast<std::ptrdiff_t>(count);
    };
    const DWORD start = GetTickCount();
    while (!complete() && GetTickCount() - start < milliseconds) {
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot, &entry); more;
             more = Process32NextW(snapshot, &entry)) {
            // Skips processes known before and those started by other parents.
            if (known.count(entry.th32ProcessID) || entry.th32ParentProcessID != parentId) {
                continue;
            }
            auto seen = std::find_if(started.begin(), started.end(), [&](const Started& s) {
                return s.processId == entry.th32ProcessID;
            });
            // A new child is added once; its command line is tried again on each pass until it is
            // read.
            if (seen == started.end()) {
                started.push_back({entry.th32ProcessID, L""});
                seen = started.end() - 1;
            }
            if (seen->commandLine.empty()) {
                seen->commandLine = CommandLineOf(entry.th32ProcessID);
            }
        }
        CloseHandle(snapshot);
        // A short pause, so a child that ends quickly is still caught in a snapshot.
        Sleep(2);
    }
    // Every child found, with or without a command line, becomes known, so the next watch ignores
    // it.
    for (const Started& s : started) {
        known.insert(s.processId);
    }
    return started;
}

// Each test gets its own parent folder in the user profile and its own temporary folder; Prepare
// then sets up the program copy and its settings, and Start runs it, in that order.
class MaintenanceProgram : public testing::Test {
  protected:
    void SetUp() override {
        exe = wintest::QuillfernExe();
        ASSERT_FALSE(exe.empty()) << "QUILLFERN_EXE is not set";
        wchar_t profile[MAX_PATH] = {};
        ASSERT_GT(GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH), 0u);
        // Outside the temporary folder, so that the settings file beside the program is used.
        parentFolder = std::wstring(profile) + L"\\maint " + Unique();
        ASSERT_TRUE(CreateDirectoryW(parentFolder.c_str(), nullptr));
        // Ends with a backslash, so file names are appended to it directly.
        tempFolder = wintest::MakeTempFolder(L"maint tmp") + L"\\";
    }

    // Copies the program into parentFolder\folderName\programName with a settings file that
    // picks the language.
    void Prepare(const std::wstring& folderName, const std::wstring& programName, int language) {
        // Writes lng under [Program]; the tests use 0 for German texts and 1 for English ones.
        programFolder = parentFolder + L"\\" + folderName;
        ASSERT_TRUE(CreateDirectoryW(programFolder.c_str(), nullptr)) << ToAnsi(programFolder);
        programPath = programFolder + L"\\" + programName;
        ASSERT_TRUE(wintest::CopyFileTo(exe, programPath));
        settingsPath = programFolder + L"\\Quillfern.ini";
        ASSERT_TRUE(wintest::WriteFileBytes(
            settingsPath, "[Program]\r\nlng=" + std::to_string(language) + "\r\n"));
    }

    // Starts the copy with its own temporary folder and answers the box that says no touch
    // screen was found (Wine has no digitizer). Returns the main window.
    HWND Start() {
        {
            // Set only around the start: the child inherits TMP and TEMP as they are when it is
            // created, and this process gets its own values back when the block ends.
            ScopedEnvironment tmp(L"TMP", tempFolder);
            ScopedEnvironment temp(L"TEMP", tempFolder);
            EXPECT_TRUE(program.Start(programPath, programFolder));
        }
        // Up to 15 s for the touch-screen box, then up to 10 s for the main window, then 300 ms of
        // messages before any key is sent.
        EXPECT_TRUE(wintest::DismissMessageBox(program.Id(), 15000));
        window = wintest::WaitForWindow(program.Id(), L"Quillfern", 10000);
        EXPECT_NE(window, nullptr);
        wintest::PumpMessages(300);
        return window;
    }

    void Focus() {
        // Up to 20 tries, 50 ms apart, to bring the window to the front before keys go to it.
        for (int i = 0; i < 20 && GetForegroundWindow() != window; ++i) {
            SetForegroundWindow(window);
            wintest::PumpMessages(50);
        }
        EXPECT_EQ(GetForegroundWindow(), window) << "the program's window is not in front";
        wintest::PumpMessages(150);
    }

    // WaitForExit(0) gives no code while the process runs, and the window must also still exist.
    bool StillRunning() { return !program.WaitForExit(0).has_value() && IsWindow(window); }

    std::wstring exe;
    std::wstring parentFolder;
    std::wstring tempFolder; // with its trailing backslash, as GetTempPathW gives it
    std::wstring programFolder;
    std::wstring programPath;
    std::wstring settingsPath;
    ChildProcess program;
    HWND window = nullptr;
};

// Language 1, so the texts are English. After each answer other than Yes, the program must keep
// running with no box left open, no file changed beside it or in its temporary folder, and no
// browser request.
TEST_F(MaintenanceProgram, AnswersOtherThanYesChangeNothingAndWriteNoFile) {
    if (!UnderWine()) {
        GTEST_SKIP() << "records the browser through Wine's launcher";
    }
    BrowserRecorder browser;
    ASSERT_TRUE(browser.Ready());
    Prepare(L"Quill fern", L"Quillfern.exe", 1);
    ASSERT_NE(Start(), nullptr);
    const std::set<std::wstring> programFilesBefore = FilesIn(programFolder);
    const std::set<std::wstring> tempFilesBefore = FilesIn(tempFolder);

    struct Answer {
        const char* name;
        int button; // 0: the box is closed
    };
    // IDNO and IDCANCEL click their buttons; 0 closes the box with WM_CLOSE.
    const Answer answers[] = {{"No", IDNO}, {"Cancel", IDCANCEL}, {"closing the box", 0}};
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        Focus();
        // The key stays down while the box is answered and is released afterwards.
        wintest::SendKey('D', true);
        const std::optional<BoxSeen> box = AnswerMessageBox(program.Id(), 10000, answer.button);
        wintest::SendKey('D', false);
        ASSERT_TRUE(box.has_value()) << "no confirmation box";
        EXPECT_EQ(ToAnsi(box->caption), "Uninstall ");
        EXPECT_EQ(ToAnsi(box->text), "Are you sure you want to uninstall / remove Quillfern?");
        EXPECT_TRUE(box->hadYesNoCancel);
        // Gives any late action time to show before the checks.
        wintest::PumpMessages(1500);
        EXPECT_TRUE(StillRunning());
        EXPECT_EQ(wintest::WaitForWindow(program.Id(), L"#32770", 0), nullptr);
        EXPECT_TRUE(wintest::FileExists(programPath));
        EXPECT_EQ(Describe(FilesIn(programFolder)), Describe(programFilesBefore));
        EXPECT_EQ(Describe(FilesIn(tempFolder)), Describe(tempFilesBefore));
        EXPECT_EQ(Join(browser.Requests()), "");
    }

    Focus();
    // Escape ends the program, which must exit with code 0.
    wintest::SendKey(VK_ESCAPE, true);
    const auto code = program.WaitForExit(10000);
    wintest::SendKey(VK_ESCAPE, false);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
}

// Yes must delete the program and its batch but leave the settings file, the other files in both
// folders and the decoy beside the folder.
TEST_F(MaintenanceProgram, YesRemovesProgramAndBatchButKeepsTheSettingsFile) {
    if (!UnderWine()) {
        GTEST_SKIP() << "records the browser through Wine's launcher";
    }
    BrowserRecorder browser;
    ASSERT_TRUE(browser.Ready());
    Prepare(L"Quill fern", L"Quillfern.exe", 1);
    ASSERT_TRUE(wintest::WriteFileBytes(programFolder + L"\\notes.txt", "notes"));
    // A file that DEL would take if the folder's blank split the unquoted path.
    ASSERT_TRUE(wintest::WriteFileBytes(parentFolder + L"\\Quill", "decoy"));
    // Must survive in the temporary folder, where only the batch is removed.
    ASSERT_TRUE(wintest::WriteFileBytes(tempFolder + L"keep.txt", "keep"));
    // A stale batch of the same name, longer than the new one: its tail must not survive.
    const std::wstring batchPath = tempFolder + L"Quillfern.exe_selfdestruct.bat";
    std::string stale;
    for (int i = 0; i < 40; ++i) {
        stale += "echo stale > \"" + ToAnsi(parentFolder) + "\\stale.txt\"\r\n";
    }
    ASSERT_TRUE(wintest::WriteFileBytes(batchPath, stale));
    ASSERT_NE(Start(), nullptr);

    // Held like the running program holds it, so the batch can be read before it finishes.
    FileHold hold(programPath);
    // Taken before D is pressed, so the batch can't delete the program yet, and the test can read
    // the batch and see that it keeps running.
    ASSERT_TRUE(hold.Held());
    Focus();
    wintest::SendKey('D', true);
    const std::optional<BoxSeen> box = AnswerMessageBox(program.Id(), 10000, IDYES);
    wintest::SendKey('D', false);
    ASSERT_TRUE(box.has_value()) << "no confirmation box";
    const auto code = program.WaitForExit(10000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);

    // Built by the same BuildRemovalBatchText and turned into the OEM code page; an exact match
    // shows that the stale file's longer tail was cut off.
    const std::string expected = ToOem(ToWide(BuildRemovalBatchText(
        ToUtf16(programPath), u"Quillfern.exe_selfdestruct.bat", kRemovalBatchTries)));
    EXPECT_EQ(wintest::ReadFileBytes(batchPath).value_or("<no batch>"), expected);
    // Exactly one request: the international page plus the uninstall query.
    EXPECT_EQ(Join(browser.WaitForRequests(10000)),
              std::string(kInternationalPage) + kUninstallQuery + "\n");
    // Still there after 1.5 s: the held program was not deleted, and the batch keeps trying while
    // it waits.
    Sleep(1500);
    EXPECT_TRUE(wintest::FileExists(programPath)) << "deleted while held";
    EXPECT_TRUE(wintest::FileExists(batchPath)) << "the batch stopped while the program was held";

    hold.Release();
    // Once the hold is released, the batch can delete the program and then itself.
    EXPECT_TRUE(WaitUntilGone(programPath, 20000));
    EXPECT_TRUE(WaitUntilGone(batchPath, 10000));
    EXPECT_EQ(Describe(FilesIn(programFolder)), "Quillfern.ini; notes.txt; ");
    EXPECT_EQ(Describe(FilesIn(tempFolder)), "keep.txt; ");
    EXPECT_TRUE(wintest::FileExists(parentFolder + L"\\Quill"));
    // None of the stale batch's lines ever ran.
    EXPECT_FALSE(wintest::FileExists(parentFolder + L"\\stale.txt"));
}

TEST_F(MaintenanceProgram, YesFromAPathTheCodePageCannotHoldUsesTheShortPath) {
    if (!UnderWine()) {
        GTEST_SKIP() << "records the browser through Wine's launcher";
    }
    // Nine Cyrillic letters: converted they would read "?????????.exe", a pattern DEL matches
    // to the decoy beside the program.
    const std::wstring programName = L"\u041A\u0432\u0438\u043B\u043B\u0444\u0435\u0440\u043D.exe";
    // Runs only where the ANSI code page lacks these letters, the case the short path is meant
    // for.
    if (AnsiCodePageHolds(programName)) {
        GTEST_SKIP() << "the ANSI code page holds Cyrillic";
    }
    BrowserRecorder browser;
    ASSERT_TRUE(browser.Ready());
    Prepare(L"\u041F\u0430\u043F\u043A\u0430 maint", programName, 1);
    // Nine characters before .exe, so it matches the pattern of question marks.
    ASSERT_TRUE(wintest::WriteFileBytes(programFolder + L"\\Decoy1234.exe", "decoy"));
    ASSERT_NE(Start(), nullptr);

    Focus();
    wintest::SendKey('D', true);
    const std::optional<BoxSeen> box = AnswerMessageBox(program.Id(), 10000, IDYES);
    wintest::SendKey('D', false);
    ASSERT_TRUE(box.has_value()) << "no confirmation box";
    const auto code = program.WaitForExit(10000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);

    EXPECT_TRUE(WaitUntilGone(programPath, 20000));
    // Gives the batch time to delete itself after the program is gone.
    Sleep(2000);
    // The decoy and the settings file stay, and the temporary folder ends up empty.
    EXPECT_EQ(Describe(FilesIn(programFolder)), "Decoy1234.exe; Quillfern.ini; ");
    EXPECT_EQ(Describe(FilesIn(tempFolder)), "");
    EXPECT_EQ(Join(browser.WaitForRequests(10000)),
              std::string(kInternationalPage) + kUninstallQuery + "\n");
}

TEST_F(MaintenanceProgram, YesFromAFolderWithAccentsRemovesTheProgram) {
    if (!UnderWine()) {
        GTEST_SKIP() << "records the browser through Wine's launcher";
    }
    BrowserRecorder browser;
    ASSERT_TRUE(browser.Ready());
    // Held by both the ANSI and the OEM code page, but as different bytes.
    Prepare(L"J\u00FCrgen M\u00FCller", L"Quillfern.exe", 1);
    ASSERT_TRUE(wintest::WriteFileBytes(programFolder + L"\\notes.txt", "notes"));
    ASSERT_NE(Start(), nullptr);

    Focus();
    wintest::SendKey('D', true);
    const std::optional<BoxSeen> box = AnswerMessageBox(program.Id(), 10000, IDYES);
    wintest::SendKey('D', false);
    ASSERT_TRUE(box.has_value()) << "no confirmation box";
    const auto code = program.WaitForExit(10000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);

    EXPECT_TRUE(WaitUntilGone(programPath, 20000));
    // The batch is named after the program file and lies in the temporary folder.
    EXPECT_TRUE(WaitUntilGone(tempFolder + L"Quillfern.exe_selfdestruct.bat", 10000));
    EXPECT_EQ(Describe(FilesIn(programFolder)), "Quillfern.ini; notes.txt; ");
    EXPECT_EQ(Describe(FilesIn(tempFolder)), "");
}

// The one failure that once went unsaid: the batch file itself can't be created (a folder
// holds its name). The box speaks the program's language.
TEST_F(MaintenanceProgram, YesWhenTheBatchCannotBeCreatedSaysSoInTheActiveLanguage) {
    if (!UnderWine()) {
        GTEST_SKIP() << "records the browser through Wine's launcher";
    }
    BrowserRecorder browser;
    ASSERT_TRUE(browser.Ready());
    // Language 0, so the notice must be in German.
    Prepare(L"Quill fern", L"Quillfern.exe", 0);
    const std::wstring blocker = tempFolder + L"Quillfern.exe_selfdestruct.bat";
    ASSERT_TRUE(CreateDirectoryW(blocker.c_str(), nullptr));
    ASSERT_NE(Start(), nullptr);

    Focus();
    wintest::SendKey('D', true);
    const std::optional<BoxSeen> box = AnswerMessageBox(program.Id(), 10000, IDYES);
    wintest::SendKey('D', false);
    ASSERT_TRUE(box.has_value()) << "no confirmation box";
    // The notice waits for an answer; give the confirmation time to close first.
    Sleep(1500);
    const std::optional<BoxSeen> notice = AnswerMessageBox(program.Id(), 10000, IDOK);
    ASSERT_TRUE(notice.has_value()) << "the user was not told";
    // The notice uses the same caption as the confirmation box.
    EXPECT_EQ(notice->caption, box->caption);
    EXPECT_EQ(notice->text, L"Quillfern konnte sich nicht selbst entfernen. Bitte l\u00F6schen Sie "
                            L"die Programmdatei selbst.");
    const auto code = program.WaitForExit(10000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    Sleep(1000);
    // The program file stays, since no batch was written.
    EXPECT_TRUE(wintest::FileExists(programPath));
    RemoveDirectoryW(blocker.c_str());
}

// Disabled: Wine 8 aborts the starting process (a glibc heap check) when a program is started
// from a path longer than MAX_PATH. On Windows run it with --gtest_also_run_disabled_tests.
TEST_F(MaintenanceProgram, DISABLED_YesWithAPathTooLongToNameWritesNoBatchAndSaysSo) {
    if (!UnderWine()) {
        GTEST_SKIP() << "records the browser through Wine's launcher";
    }
    BrowserRecorder browser;
    ASSERT_TRUE(browser.Ready());
    // Longer than the 260 characters the module path is read into: a cut path would name
    // some other file.
    const std::wstring level(130, L'q');
    // The first 130-character level is made here; Prepare makes the second inside it.
    ASSERT_TRUE(CreateDirectoryW((parentFolder + L"\\" + level).c_str(), nullptr));
    Prepare(level + L"\\" + level, L"Quillfern.exe", 1);
    ASSERT_GT(programPath.size(), 260u);
    ASSERT_NE(Start(), nullptr);

    Focus();
    wintest::SendKey('D', true);
    const std::optional<BoxSeen> box = AnswerMessageBox(program.Id(), 10000, IDYES);
    wintest::SendKey('D', false);
    ASSERT_TRUE(box.has_value()) << "no confirmation box";
    const std::optional<BoxSeen> notice = AnswerMessageBox(program.Id(), 10000, IDOK);
    ASSERT_TRUE(notice.has_value()) << "the user was not told";
    EXPECT_EQ(ToAnsi(notice->caption), "Uninstall ");
    EXPECT_EQ(ToAnsi(notice->text),
              "Quillfern could not remove itself. Please delete the program file yourself.");
    const auto code = program.WaitForExit(10000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);

    // The page is still requested, though no batch was written.
    EXPECT_EQ(Join(browser.WaitForRequests(10000)),
              std::string(kInternationalPage) + kUninstallQuery + "\n");
    Sleep(1000);
    EXPECT_TRUE(wintest::FileExists(programPath));
    // No batch is left in the temporary folder.
    EXPECT_EQ(Describe(FilesIn(tempFolder)), "");
}

// Not limited to Wine, since it watches processes rather than the browser. Each of two presses of
// C must start exactly one child, explorer.exe with kCalibrationTarget as its only argument, and
// the program must stay open.
TEST_F(MaintenanceProgram, CStartsExplorerWithTheCalibrationTargetAndTheProgramStays) {
    Prepare(L"Quill fern", L"Quillfern.exe", 1);
    ASSERT_NE(Start(), nullptr);
    // Every process running now is ignored by the watches.
    std::set<DWORD> known = RunningProcessIds();

    std::vector<Started> explorers;
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        Focus();
        wintest::SendKey('C', true);
        const std::vector<Started> started = WatchStartedProcesses(program.Id(), known, 1, 10000);
        wintest::SendKey('C', false);
        ASSERT_EQ(started.size(), 1u) << "no process started";
        const std::vector<std::wstring> arguments = Arguments(started[0].commandLine);
        // The program's path and the target, nothing more.
        ASSERT_EQ(arguments.size(), 2u) << ToAnsi(started[0].commandLine);
        // FileNameOfPath drops the folder, so explorer.exe passes from any location.
        EXPECT_EQ(ToAnsi(ToWide(FileNameOfPath(ToUtf16(arguments[0])))), "explorer.exe");
        EXPECT_EQ(ToAnsi(arguments[1]), kCalibrationTarget);
        explorers.push_back(started[0]);
        wintest::PumpMessages(500);
        EXPECT_TRUE(StillRunning());
    }
    // Explorers that are still open were started by this test.
    for (const Started& explorer : explorers) {
        // Opening fails once a process has ended; one still running after 3 s is ended so it does
        // not outlive the test.
        const HANDLE process =
            OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, explorer.processId);
        if (process) {
            if (WaitForSingleObject(process, 3000) == WAIT_TIMEOUT) {
                TerminateProcess(process, 0);
            }
            CloseHandle(process);
        }
    }

    Focus();
    wintest::SendKey(VK_ESCAPE, true);
    const auto code = program.WaitForExit(10000);
    wintest::SendKey(VK_ESCAPE, false);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
}

struct PageCase {
    const char* name;
    int language;
    const char* page;
};

// Lets gtest print a case by its name.
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture's folders and program, set up once for each PageCase.
class MakerPage : public MaintenanceProgram, public testing::WithParamInterface<PageCase> {};

// Enter must open the maker page for the configured language and end the program with code 0, with
// exactly one browser request.
TEST_P(MakerPage, EnterOpensThePageOfTheActiveLanguageAndEnds) {
    if (!UnderWine()) {
        GTEST_SKIP() << "records the browser through Wine's launcher";
    }
    const PageCase& c = GetParam();
    BrowserRecorder browser;
    ASSERT_TRUE(browser.Ready());
    Prepare(L"Quill fern", L"Quillfern.exe", c.language);
    ASSERT_NE(Start(), nullptr);
    Focus();
    wintest::SendKey(VK_RETURN, true);
    const auto code = program.WaitForExit(10000);
    wintest::SendKey(VK_RETURN, false);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    EXPECT_EQ(Join(browser.WaitForRequests(10000)), std::string(c.page) + "\n");
}

// Language 0 gets the German page, while 1 and 35 show that other indices get the international
// one.
INSTANTIATE_TEST_SUITE_P(Languages, MakerPage,
                         testing::Values(PageCase{"German", 0, kGermanPage},
                                         PageCase{"English", 1, kInternationalPage},
                                         PageCase{"French", 35, kInternationalPage}),
                         [](const testing::TestParamInfo<PageCase>& info) {
                             // Test names come from the case names.
                             return std::string(info.param.name);
                         });

TEST(MaintenanceExecutable, HoldsNoCopyOfTheProjectAddressAsText) {
    // Reads the built executable itself, not a copy of it.
    const std::optional<std::string> image = wintest::ReadFileBytes(wintest::QuillfernExe());
    ASSERT_TRUE(image.has_value());
    // Keeps an empty or cut read from passing the searches below.
    ASSERT_GT(image->size(), 10000u);
    const std::string ascii = "quillfern.example/";
    std::string utf16;
    // The same text in UTF-16 LE: each ASCII byte followed by a zero byte.
    for (char c : ascii) {
        utf16 += c;
        utf16 += '\0';
    }
    // Neither the 8-bit form nor the UTF-16 form may occur anywhere in the image.
    EXPECT_EQ(image->find(ascii), std::string::npos);
    EXPECT_EQ(image->find(utf16), std::string::npos);
}

} // namespace
