#pragma once
// The functions the program takes from shell32, comdlg32, winmm and advapi32, bound when first
// called instead of when the program loads: loading those libraries (shell32 brings many more with
// it) costs more of the start-up than everything else before the first window, and most runs call
// none of them. Each takes and returns what the system's function of the same name does; when
// its library or the function can't be had, it fails as that function fails.

#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

namespace late {

// shell32
HINSTANCE ShellExecuteW(HWND window, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, INT show);
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
BOOL SHGetSpecialFolderPathW(HWND window, LPWSTR path, int folder, BOOL create);
HRESULT SHGetFolderPathW(HWND window, int folder, HANDLE token, DWORD flags, LPWSTR path);

// comdlg32
BOOL GetOpenFileNameW(OPENFILENAMEW* dialog);

// winmm; without it, the system's tick count, also in milliseconds.
DWORD timeGetTime();

// advapi32
LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD flags, DWORD* type, void* data,
                     DWORD* size);

} // namespace late
