/*
 * Picks where the INI settings file lives and reads and writes values in its "Program" section
 * through the Win32 private-profile calls. LocateSettingsFile first points the shared SettingsPath
 * at the file beside the program. It then hands ChooseSettingsLocation queries for case folding,
 * path state, the read-only check and a probe write with read-back. When PerUser is chosen, it
 * moves SettingsPath into a folder under roaming application data. Every later read and write goes
 * through SettingsPath, so LocateSettingsFile must run before them.
 */
#include "settings/win32/SettingsFile.h"

#include <shlobj.h>

#include <ctime>
#include <vector>

#include "platform/LateBound.h"
#include "platform/WideText.h"
#include "settings/SettingsLocation.h"

// Shared by every read and write here, including the probe read-backs made while the location is
// still being chosen.
std::wstring SettingsPath;

namespace {

constexpr wchar_t kSection[] = L"Program";
constexpr wchar_t kProbeKey[] = L"TestIni";
constexpr DWORD kFolderBufferSize = 1024;
constexpr DWORD kValueBufferSize = 1024;
constexpr DWORD kProbeBufferSize = 111;
constexpr int32_t kFinalProbeOffset = -22;

std::u16string FoldCase(std::u16string text) {
    std::wstring wide = ToWide(text);
    // Lowers the characters in place across the whole string, so the folded text keeps its length.
    CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return ToUtf16(wide);
}

bool IsReadOnly(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(AsWide(path.c_str()));
    // A path whose attributes cannot be read counts as not read-only; the probe write then finds
    // out whether it can be written.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

std::u16string WriteProbeAndReadBack(const std::u16string& path, const std::u16string& probe) {
    // The write's own result is not checked; the caller only gets the text read back.
    WritePrivateProfileStringW(kSection, kProbeKey, AsWide(probe.c_str()), AsWide(path.c_str()));
    // The probe reads through SettingsPath, which names this file while the choice runs.
    wchar_t readBack[kProbeBufferSize] = {};
    ReadSettingString(kProbeKey, readBack, kProbeBufferSize);
    return AsUtf16(readBack);
}

std::u16string TempFolder() {
    wchar_t buffer[kFolderBufferSize] = {};
    const DWORD length = GetTempPathW(kFolderBufferSize, buffer);
    // A return of 0 is a failure, and one of kFolderBufferSize or more is the size the path would
    // need; both give an empty folder.
    return length > 0 && length < kFolderBufferSize ? AsUtf16(buffer) : u"";
}

std::u16string AppDataFolder() {
    wchar_t buffer[kFolderBufferSize] = {};
    // On failure the buffer is emptied, so an empty folder comes back.
    if (!late::SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_APPDATA, FALSE)) {
        buffer[0] = 0;
    }
    return AsUtf16(buffer);
}

int32_t SecondsNow(int32_t delta) {
    return ProbeSeconds(static_cast<int64_t>(std::time(nullptr)), delta);
}

} // namespace

int LocateSettingsFile() {
    const std::u16string programFolder = ToUtf16(GetProgramFolder());
    // Set before the choice runs, because the probe reads back through SettingsPath.
    SettingsPath = ToWide(SettingsFileIn(programFolder));
    const std::u16string probe = FormatSettingInt(SecondsNow(0));

    const SettingsLocationQueries queries{
        FoldCase,
        [](const std::u16string& path) { return GetPathState(AsWide(path.c_str())); },
        IsReadOnly,
        WriteProbeAndReadBack,
    };
    // Any answer other than PerUser keeps the file beside the program.
    if (ChooseSettingsLocation(TempFolder(), programFolder, probe, queries) ==
        SettingsLocation::PerUser) {
        const std::u16string folder = PerUserSettingsFolder(AppDataFolder());
        // Usually there already; a failure shows up as settings that are not kept.
        CreateDirectoryW(AsWide(folder.c_str()), nullptr);
        SettingsPath = ToWide(SettingsFileIn(folder));
    }
    // Written to whichever file was finally chosen.
    WriteSettingInt(kProbeKey, SecondsNow(kFinalProbeOffset));
    return 1;
}

int ReadSettingInt(const wchar_t* key, int defaultValue) {
    wchar_t buffer[kValueBufferSize] = {};
    const DWORD length = GetPrivateProfileStringW(kSection, key, L"", buffer, kValueBufferSize,
                                                  SettingsPath.c_str());
    // A missing key reads as the empty default with length 0, so SettingIntOrDefault gets an empty
    // string.
    return SettingIntOrDefault(std::u16string(AsUtf16(buffer), length), defaultValue);
}

BOOL WriteSettingInt(const wchar_t* key, int value) {
    const std::wstring text = ToWide(FormatSettingInt(value));
    return WritePrivateProfileStringW(kSection, key, text.c_str(), SettingsPath.c_str());
}

void ReadSettingString(const wchar_t* key, wchar_t* buffer, DWORD capacity) {
    // With no room even for the terminator, the buffer is left untouched.
    if (capacity == 0) {
        return;
    }
    // The default is copied out first: the platform writes the result over the same buffer.
    const std::wstring defaultText(buffer, wcsnlen(buffer, capacity - 1));
    // The default is cut to capacity - 1 characters: with capacity 4, a buffer holding "abcdef"
    // defaults to "abc".
    GetPrivateProfileStringW(kSection, key, defaultText.c_str(), buffer, capacity,
                             SettingsPath.c_str());
}

namespace {

std::wstring ProgramFolderNow() {
    // Grown as needed: a module path cut short would name some other folder.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A length of 0 means the call failed.
        if (length == 0) {
            return std::wstring();
        }
        // A length equal to the buffer size means the path was cut short, so only a shorter one is
        // used.
        if (length < buffer.size()) {
            const std::wstring path(buffer.data(), length);
            const size_t slash = path.rfind(L'\\');
            // A path with no backslash gives an empty folder.
            return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
        }
        // Sizes double from 260 up to 33280; once a buffer of 32768 or more is still too short,
        // the folder is given up as empty.
        if (buffer.size() >= 32768) {
            return std::wstring();
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Asked once, on the window's thread.
std::wstring programFolder;
bool programFolderKnown = false;

} // namespace

const std::wstring& GetProgramFolder() {
    // The first call fixes the answer, an empty one after a failure included.
    if (!programFolderKnown) {
        programFolder = ProgramFolderNow();
        programFolderKnown = true;
    }
    return programFolder;
}

int GetPathState(const wchar_t* path) {
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // Any other error, such as denied access, counts as a failed query rather than a missing
        // path.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kPathMissing
                                                                              : kPathQueryFailed;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kPathIsFolder : kPathIsFile;
}
