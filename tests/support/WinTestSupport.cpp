/*
 * Windows helpers for the test programs: path conversion, temporary files and folders, message
 * pumping, child processes, finding and answering another process's windows, reading a window's
 * pixels back, and synthetic keys. The waiting helpers (WaitForRecordedArguments, WaitForWindow)
 * poll against GetTickCount and pump this thread's messages between tries, so windows owned by the
 * calling thread keep working while it waits. WaitForWindow and DismissMessageBox share the
 * enumeration callbacks in the anonymous namespace. ChildProcess owns the handles that
 * CreateProcessW fills in and closes them at destruction.
 */
#include "tests/support/WinTestSupport.h"

#include <shlobj.h>

#include "platform/Gdi.h"

namespace wintest {

// Each char becomes one wchar_t by value. Only a path starting with '/' is changed: every '/'
// becomes '\' and the drive Z: goes in front, e.g. /tmp/x -> Z:\tmp\x. C:\x or a relative path
// stays as given.
std::wstring ToWindowsPath(const std::string& path) {
    std::wstring wide(path.begin(), path.end());
    if (!wide.empty() && wide[0] == L'/') {
        for (wchar_t& c : wide) {
            if (c == L'/') {
                c = L'\\';
            }
        }
        wide = L"Z:" + wide;
    }
    return wide;
}

std::wstring QuillfernExe() {
    // An unset variable gives an empty path.
    const char* exe = getenv("QUILLFERN_EXE");
    return exe ? ToWindowsPath(exe) : L"";
}

std::wstring TempFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    // The result ends with a backslash, so MakeTempFolder appends the name to it directly.
    GetTempPathW(MAX_PATH, buffer);
    return buffer;
}

std::wstring MakeTempFolder(const std::wstring& name) {
    // The process id and tick count keep folders of parallel test programs and of reruns apart,
    // e.g. name_4321_987654.
    const std::wstring folder = TempFolder() + name + L"_" +
                                std::to_wstring(GetCurrentProcessId()) + L"_" +
                                std::to_wstring(GetTickCount());
    // Whether the folder was made or already existed is not reported; the path is returned either
    // way.
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

bool CopyFileTo(const std::wstring& from, const std::wstring& to) {
    // FALSE: an existing target is overwritten.
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
    // Sharing write access lets this read a file that another process still holds open for
    // writing.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[65536];
    DWORD read = 0;
    // Reads in 64 KiB chunks until ReadFile fails or reports zero bytes at the end of the file; an
    // empty file gives an empty string, not nullopt.
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0) {
        bytes.append(chunk, read);
    }
    CloseHandle(file);
    return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    // CREATE_ALWAYS truncates an existing file, and no other handle may share it while it is
    // written.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // Success needs the call to succeed and every byte to be written by this single WriteFile.
    return ok && written == bytes.size();
}

bool FileExists(const std::wstring& path) {
    // True for folders too; any failure to read attributes counts as absent.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring AppDataFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_APPDATA, FALSE);
    return buffer;
}

// The do-while pumps at least once, even for 0 ms. The unsigned subtraction keeps the elapsed time
// right across a GetTickCount wrap, and Sleep(5) keeps the loop from spinning.
void PumpMessages(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    } while (GetTickCount() - start < milliseconds);
}

std::wstring RecorderCommand(const std::wstring& log) {
    wchar_t self[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
    // Gives "<this exe>" --record-arguments "<log>" "%1"; the shell puts the argument where %1
    // stands.
    return L"\"" + std::wstring(self) + L"\" --record-arguments \"" + log + L"\" \"%1\"";
}

std::optional<std::wstring> WaitForRecordedArguments(const std::wstring& log, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    std::optional<std::string> bytes;
    // Retries after each 50 ms of pumping until the log can be opened or the time runs out; the
    // log's existence is the signal that the recorder ran.
    while (!(bytes = ReadFileBytes(log)) && GetTickCount() - start < milliseconds) {
        PumpMessages(50);
    }
    if (!bytes) {
        return std::nullopt;
    }
    // The bytes are taken as UTF-16 units; an odd trailing byte is dropped by the division.
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes->data()),
                        bytes->size() / sizeof(wchar_t));
}

// info_ starts zeroed, so a ChildProcess that was never started has nothing to close.
ChildProcess::~ChildProcess() {
    if (info_.hProcess) {
        // A process that is still running is ended with exit code 99 and given up to 5 seconds to
        // go before its handles are closed.
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info_.hProcess, 99);
            WaitForSingleObject(info_.hProcess, 5000);
        }
        CloseHandle(info_.hProcess);
        CloseHandle(info_.hThread);
    }
}

bool ChildProcess::Start(const std::wstring& exe, const std::wstring& workingFolder) {
    // The command line holds only the quoted exe. CreateProcessW takes a writable buffer, hence
    // the non-const copy. An empty workingFolder passes null, so the child gets this process's
    // current folder.
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    return CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup,
                          &info_) != 0;
}

std::optional<DWORD> ChildProcess::WaitForExit(DWORD milliseconds) {
    // A timeout and a failed wait both give nullopt; only a signalled process yields its exit
    // code.
    if (WaitForSingleObject(info_.hProcess, milliseconds) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

namespace {

// Input and result of one EnumWindows pass, handed to MatchWindow through the LPARAM.
struct WindowSearch {
    DWORD processId;
    const wchar_t* className;
    HWND found;
};

// Skips windows of other processes and hidden windows; a null className matches any class.
// Returning FALSE stops EnumWindows at the first match, so found holds the first one in
// enumeration order.
BOOL CALLBACK MatchWindow(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window)) {
        return TRUE;
    }
    if (search->className) {
        wchar_t name[256] = {};
        GetClassNameW(window, name, 256);
        if (lstrcmpW(name, search->className) != 0) {
            return TRUE;
        }
    }
    search->found = window;
    return FALSE;
}

// Stops at the first child whose class is Button in any letter case, and writes it through
// context.
BOOL CALLBACK FindButton(HWND child, LPARAM context) {
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (lstrcmpiW(name, L"Button") == 0) {
        *reinterpret_cast<HWND*>(context) = child;
        return FALSE;
    }
    return TRUE;
}

// Like FindButton for Static children, but a Static with empty text is passed over.
BOOL CALLBACK FindStatic(HWND child, LPARAM context) {
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (lstrcmpiW(name, L"Static") == 0 && GetWindowTextLengthW(child) > 0) {
        *reinterpret_cast<HWND*>(context) = child;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// Each try starts a fresh search. The time is checked only after a search, so even a 0 ms wait
// searches once.
HWND WaitForWindow(DWORD processId, const wchar_t* className, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        WindowSearch search{processId, className, nullptr};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            return search.found;
        }
        if (GetTickCount() - start >= milliseconds) {
            return nullptr;
        }
        PumpMessages(20);
    }
}

std::wstring WindowText(HWND window) {
    wchar_t buffer[4096] = {};
    // Text longer than 4095 characters is cut off.
    GetWindowTextW(window, buffer, 4096);
    return buffer;
}

bool DismissMessageBox(DWORD processId, DWORD milliseconds, std::wstring* text,
                       std::wstring* caption) {
    // #32770 is the class name of the system dialog class, which message boxes use.
    const HWND box = WaitForWindow(processId, L"#32770", milliseconds);
    if (!box) {
        return false;
    }
    if (caption) {
        *caption = WindowText(box);
    }
    if (text) {
        HWND label = nullptr;
        // The first Static child that has text is taken as the message.
        EnumChildWindows(box, FindStatic, reinterpret_cast<LPARAM>(&label));
        *text = label ? WindowText(label) : L"";
    }
    HWND button = nullptr;
    EnumChildWindows(box, FindButton, reinterpret_cast<LPARAM>(&button));
    if (button) {
        // The click is posted, not sent, so this returns without waiting for the box's thread. A
        // box without a button gets WM_CLOSE instead.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    } else {
        PostMessageW(box, WM_CLOSE, 0, 0);
    }
    return true;
}

Capture CaptureClient(HWND window) {
    Capture capture;
    RECT client{};
    // GetClientRect's origin is 0, 0, so right and bottom are the width and height; a minimised
    // window gives 0 and an empty capture.
    GetClientRect(window, &client);
    capture.width = client.right;
    capture.height = client.bottom;
    if (capture.width <= 0 || capture.height <= 0) {
        return capture;
    }
    void* bits = nullptr;
    // Top-down, so row y of the bits is row y of the window, as Capture::At reads it.
    const HBITMAP dib = CreateTopDownDib(capture.width, capture.height, &bits);
    const HDC windowDC = GetDC(window);
    const HDC memoryDC = CreateCompatibleDC(windowDC);
    const HGDIOBJ previous = SelectObject(memoryDC, dib);
    BitBlt(memoryDC, 0, 0, capture.width, capture.height, windowDC, 0, 0, SRCCOPY);
    // Makes sure the batched BitBlt has written the bits before they are read.
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    capture.pixels.assign(pixels, pixels + static_cast<size_t>(capture.width) * capture.height);
    for (uint32_t& pixel : capture.pixels) {
        // Clears the top byte so pixels compare as 0x00RRGGBB whatever the blit left there.
        pixel &= 0x00FFFFFF;
    }
    // The DIB is selected out before the DC and bitmap are freed.
    SelectObject(memoryDC, previous);
    DeleteDC(memoryDC);
    ReleaseDC(window, windowDC);
    DeleteObject(dib);
    return capture;
}

// Red goes in bits 16 to 23, the reverse of the RGB macro's order: Rgb(30, 160, 90) is 0x1EA05A.
uint32_t Rgb(int r, int g, int b) {
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}

void SendKey(WORD virtualKey, bool down) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    // Both the virtual key and its scan code are filled in.
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(input));
}

// Down and up are sent back to back, with no pumping between them.
void TapKey(WORD virtualKey) {
    SendKey(virtualKey, true);
    SendKey(virtualKey, false);
}

} // namespace wintest
