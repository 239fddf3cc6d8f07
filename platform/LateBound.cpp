#include "platform/LateBound.h"

namespace late {
namespace {

// Each library is loaded on the first call of one of its functions and kept for the life of
// the process; each function is looked up once. Both are made once even when two threads ask
// at the same time (the drawing-speed test's worker reads the clock).
HMODULE Library(const wchar_t* name) {
    return LoadLibraryW(name);
}

template <typename Function> Function LookUp(HMODULE module, const char* name) {
    return module
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
               : nullptr;
}

HMODULE Shell32() {
    static const HMODULE module = Library(L"shell32.dll");
    return module;
}

HMODULE Comdlg32() {
    static const HMODULE module = Library(L"comdlg32.dll");
    return module;
}

HMODULE Winmm() {
    static const HMODULE module = Library(L"winmm.dll");
    return module;
}

HMODULE Advapi32() {
    static const HMODULE module = Library(L"advapi32.dll");
    return module;
}

} // namespace

HINSTANCE ShellExecuteW(HWND window, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, INT show) {
    using Function = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    static const Function function = LookUp<Function>(Shell32(), "ShellExecuteW");
    // A result of 32 or less is a failure; this one says a library was missing.
    return function ? function(window, operation, file, parameters, directory, show)
                    : reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_DLLNOTFOUND));
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
    using Function = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
    static const Function function = LookUp<Function>(Shell32(), "ShellExecuteExW");
    return function ? function(info) : FALSE;
}

BOOL SHGetSpecialFolderPathW(HWND window, LPWSTR path, int folder, BOOL create) {
    using Function = BOOL(WINAPI*)(HWND, LPWSTR, int, BOOL);
    static const Function function = LookUp<Function>(Shell32(), "SHGetSpecialFolderPathW");
    return function ? function(window, path, folder, create) : FALSE;
}

HRESULT SHGetFolderPathW(HWND window, int folder, HANDLE token, DWORD flags, LPWSTR path) {
    using Function = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    static const Function function = LookUp<Function>(Shell32(), "SHGetFolderPathW");
    return function ? function(window, folder, token, flags, path) : E_FAIL;
}

BOOL GetOpenFileNameW(OPENFILENAMEW* dialog) {
    using Function = BOOL(WINAPI*)(OPENFILENAMEW*);
    static const Function function = LookUp<Function>(Comdlg32(), "GetOpenFileNameW");
    return function ? function(dialog) : FALSE;
}

DWORD timeGetTime() {
    using Function = DWORD(WINAPI*)();
    static const Function function = LookUp<Function>(Winmm(), "timeGetTime");
    return function ? function() : GetTickCount();
}

LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD flags, DWORD* type, void* data,
                     DWORD* size) {
    using Function = LSTATUS(WINAPI*)(HKEY, LPCWSTR, LPCWSTR, DWORD, DWORD*, void*, DWORD*);
    static const Function function = LookUp<Function>(Advapi32(), "RegGetValueW");
    return function ? function(key, subKey, value, flags, type, data, size)
                    : ERROR_CALL_NOT_IMPLEMENTED;
}

} // namespace late
