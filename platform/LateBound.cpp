#include "platform/LateBound.h"

#include <atomic>

namespace late {
namespace {

// One function of a library, looked up on its first call and kept for the life of the process
// with its library. Two threads may ask at once (the drawing-speed test's worker reads the
// clock): each then looks it up and both keep the same address. A library or function that is
// missing is not looked for again.
class Binding {
  public:
    constexpr Binding(const wchar_t* library, const char* name) : library_(library), name_(name) {}

    template <typename Function> Function Get() {
        void* entry = entry_.load(std::memory_order_acquire);
        if (!entry) {
            const HMODULE module = LoadLibraryW(library_);
            void* found = module ? reinterpret_cast<void*>(GetProcAddress(module, name_)) : nullptr;
            entry = found ? found : Missing();
            entry_.store(entry, std::memory_order_release);
        }
        return entry == Missing() ? nullptr : reinterpret_cast<Function>(entry);
    }

  private:
    static void* Missing() { return reinterpret_cast<void*>(&missingMark); }
    static inline char missingMark = 0;

    const wchar_t* library_;
    const char* name_;
    std::atomic<void*> entry_{nullptr};
};

Binding shellExecute(L"shell32.dll", "ShellExecuteW");
Binding shellExecuteEx(L"shell32.dll", "ShellExecuteExW");
Binding specialFolderPath(L"shell32.dll", "SHGetSpecialFolderPathW");
Binding folderPath(L"shell32.dll", "SHGetFolderPathW");
Binding openFileName(L"comdlg32.dll", "GetOpenFileNameW");
Binding multimediaTime(L"winmm.dll", "timeGetTime");
Binding registryValue(L"advapi32.dll", "RegGetValueW");

} // namespace

HINSTANCE ShellExecuteW(HWND window, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, INT show) {
    using Function = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    const Function function = shellExecute.Get<Function>();
    // A result of 32 or less is a failure; this one says a library was missing.
    return function ? function(window, operation, file, parameters, directory, show)
                    : reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_DLLNOTFOUND));
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
    using Function = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
    const Function function = shellExecuteEx.Get<Function>();
    return function ? function(info) : FALSE;
}

BOOL SHGetSpecialFolderPathW(HWND window, LPWSTR path, int folder, BOOL create) {
    using Function = BOOL(WINAPI*)(HWND, LPWSTR, int, BOOL);
    const Function function = specialFolderPath.Get<Function>();
    return function ? function(window, path, folder, create) : FALSE;
}

HRESULT SHGetFolderPathW(HWND window, int folder, HANDLE token, DWORD flags, LPWSTR path) {
    using Function = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    const Function function = folderPath.Get<Function>();
    return function ? function(window, folder, token, flags, path) : E_FAIL;
}

BOOL GetOpenFileNameW(OPENFILENAMEW* dialog) {
    using Function = BOOL(WINAPI*)(OPENFILENAMEW*);
    const Function function = openFileName.Get<Function>();
    return function ? function(dialog) : FALSE;
}

DWORD timeGetTime() {
    using Function = DWORD(WINAPI*)();
    const Function function = multimediaTime.Get<Function>();
    return function ? function() : GetTickCount();
}

LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD flags, DWORD* type, void* data,
                     DWORD* size) {
    using Function = LSTATUS(WINAPI*)(HKEY, LPCWSTR, LPCWSTR, DWORD, DWORD*, void*, DWORD*);
    const Function function = registryValue.Get<Function>();
    return function ? function(key, subKey, value, flags, type, data, size)
                    : ERROR_CALL_NOT_IMPLEMENTED;
}

} // namespace late
