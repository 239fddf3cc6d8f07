/*
 * These wrappers bind each touch and pointer function at run time through LookUp. A found function
 * is called; where the library or entry point is missing, the wrapper returns 0, so callers see a
 * missing function as a failed call. Each wrapper keeps its own module handle and never frees it.
 * The edge-gesture setting goes through shell32's window property store, while the others call
 * user32 directly.
 */
#include "touch/win32/TouchApi.h"

#include <propsys.h>

namespace {

// One cached module handle per binding; a failed load is tried again on the next call.
HMODULE registerModule = nullptr;
// Separate handles may load user32.dll more than once. LoadLibraryW counts references, so every
// handle names the same module.
HMODULE getInfoModule = nullptr;
HMODULE closeModule = nullptr;
HMODULE feedbackModule = nullptr;
HMODULE propertyStoreModule = nullptr;
HMODULE pointerTypeModule = nullptr;
HMODULE touchHistoryModule = nullptr;
HMODULE penHistoryModule = nullptr;
HMODULE deviceRectsModule = nullptr;
HMODULE devicesModule = nullptr;

// The entry point is looked up on every call, not cached.
template <typename Function>
Function LookUp(HMODULE& module, const char* name, const wchar_t* library = L"user32.dll") {
    // A null handle means no load has happened yet or the last one failed, so the load is tried
    // again.
    if (!module) {
        module = LoadLibraryW(library);
        if (!module) {
            return nullptr;
        }
    }
    // The signature is taken as written, since nothing checks it against the system's. A missing
    // name gives a null pointer, which each wrapper turns into 0.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// PKEY_EdgeGesture_DisableTouchWhenFullscreen, which propkey.h carries only from Windows 8 on.
constexpr PROPERTYKEY kEdgeGestureKey = {
    {0x32CE38B2, 0x2C9A, 0x41B1, {0x9B, 0xC5, 0xB3, 0x78, 0x43, 0x94, 0xAA, 0x44}}, 2};

} // namespace

BOOL TouchApiRegisterWindow(HWND window, ULONG flags) {
    using Function = BOOL(WINAPI*)(HWND, ULONG);
    const Function function = LookUp<Function>(registerModule, "RegisterTouchWindow");
    return function ? function(window, flags) : 0;
}

BOOL TouchApiGetInputInfo(HTOUCHINPUT input, UINT count, PTOUCHINPUT inputs, int recordSize) {
    using Function = BOOL(WINAPI*)(HTOUCHINPUT, UINT, PTOUCHINPUT, int);
    const Function function = LookUp<Function>(getInfoModule, "GetTouchInputInfo");
    return function ? function(input, count, inputs, recordSize) : 0;
}

BOOL TouchApiCloseInputHandle(HTOUCHINPUT input) {
    using Function = BOOL(WINAPI*)(HTOUCHINPUT);
    const Function function = LookUp<Function>(closeModule, "CloseTouchInputHandle");
    return function ? function(input) : 0;
}

BOOL TouchApiSetFeedback(HWND window, int feedbackType, BOOL enabled) {
    // The FEEDBACK_TYPE argument is an enumeration, passed as an int.
    using Function = BOOL(WINAPI*)(HWND, int, DWORD, UINT32, const void*);
    const Function function = LookUp<Function>(feedbackModule, "SetWindowFeedbackSetting");
    // The setting's value is the BOOL itself: 4 bytes at the local's address. The 0 passes no
    // flags.
    return function ? function(window, feedbackType, 0, sizeof(enabled), &enabled) : 0;
}

BOOL TouchApiDisableEdgeGestures(HWND window) {
    using Function = HRESULT(WINAPI*)(HWND, REFIID, void**);
    const Function function =
        LookUp<Function>(propertyStoreModule, "SHGetPropertyStoreForWindow", L"shell32.dll");
    if (!function) {
        return 0;
    }
    IPropertyStore* store = nullptr;
    // Both a failed HRESULT and a null store end here, with nothing to release.
    if (FAILED(function(window, __uuidof(IPropertyStore), reinterpret_cast<void**>(&store))) ||
        !store) {
        return 0;
    }
    // A VT_BOOL holds no allocation, so PropVariantInit suffices and no clear is needed
    // afterwards.
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    const bool set = SUCCEEDED(store->SetValue(kEdgeGestureKey, value));
    // The store is released whether or not SetValue succeeded.
    store->Release();
    return set ? 1 : 0;
}

BOOL TouchApiGetPointerType(UINT32 pointerId, POINTER_INPUT_TYPE* type) {
    using Function = BOOL(WINAPI*)(UINT32, POINTER_INPUT_TYPE*);
    const Function function = LookUp<Function>(pointerTypeModule, "GetPointerType");
    return function ? function(pointerId, type) : 0;
}

BOOL TouchApiGetPointerFrameTouchInfoHistory(UINT32 pointerId, UINT32* entries, UINT32* pointers,
                                             POINTER_TOUCH_INFO* touchInfo) {
    using Function = BOOL(WINAPI*)(UINT32, UINT32*, UINT32*, POINTER_TOUCH_INFO*);
    // ReadHistory calls this twice: first with a null buffer to learn the counts, then with the
    // sized buffer.
    const Function function =
        LookUp<Function>(touchHistoryModule, "GetPointerFrameTouchInfoHistory");
    return function ? function(pointerId, entries, pointers, touchInfo) : 0;
}

BOOL TouchApiGetPointerFramePenInfoHistory(UINT32 pointerId, UINT32* entries, UINT32* pointers,
                                           POINTER_PEN_INFO* penInfo) {
    using Function = BOOL(WINAPI*)(UINT32, UINT32*, UINT32*, POINTER_PEN_INFO*);
    const Function function = LookUp<Function>(penHistoryModule, "GetPointerFramePenInfoHistory");
    return function ? function(pointerId, entries, pointers, penInfo) : 0;
}

BOOL TouchApiGetPointerDeviceRects(HANDLE device, RECT* deviceRect, RECT* displayRect) {
    using Function = BOOL(WINAPI*)(HANDLE, RECT*, RECT*);
    const Function function = LookUp<Function>(deviceRectsModule, "GetPointerDeviceRects");
    return function ? function(device, deviceRect, displayRect) : 0;
}

// ReadPointerDevices calls this first with null devices for the count, then with an array of at
// most 64 records.
BOOL TouchApiGetPointerDevices(UINT32* count, POINTER_DEVICE_INFO* devices) {
    using Function = BOOL(WINAPI*)(UINT32*, POINTER_DEVICE_INFO*);
    const Function function = LookUp<Function>(devicesModule, "GetPointerDevices");
    return function ? function(count, devices) : 0;
}
