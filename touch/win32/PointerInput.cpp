#include "touch/win32/PointerInput.h"

#include "touch/win32/TouchApi.h"

namespace {

// Far more than a late window ever holds, and than any digitizer tracks: a claim beyond them
// reads the newest frames only.
constexpr UINT32 kMaxFrames = 256;
constexpr UINT32 kMaxContacts = 256;

// Reused from message to message: the window's thread alone reads pointer messages.
std::vector<POINTER_TOUCH_INFO> touchRecords;
std::vector<POINTER_PEN_INFO> penRecords;

// The history function's rows (frames) and columns (contacts): asked for the sizes first, then
// read into the reused buffer.
template <typename Record, typename Read>
bool ReadHistory(UINT32 pointerId, Read read, std::vector<Record>& records, UINT32& frames,
                 UINT32& contacts) {
    UINT32 rows = 0;
    UINT32 columns = 0;
    if (!read(pointerId, &rows, &columns, nullptr) || rows == 0 || columns == 0 ||
        columns > kMaxContacts) {
        return false;
    }
    rows = rows < kMaxFrames ? rows : kMaxFrames;
    const size_t size = static_cast<size_t>(rows) * columns;
    if (records.size() < size) {
        records.resize(size);
    }
    UINT32 readRows = rows;
    UINT32 readColumns = columns;
    if (!read(pointerId, &readRows, &readColumns, records.data()) || readColumns != columns) {
        return false;
    }
    // The counts come back as the history's totals, which may be more than was read.
    frames = readRows < rows ? readRows : rows;
    contacts = columns;
    return frames > 0;
}

} // namespace

bool IsPointerMessage(UINT message) {
    return message == WM_POINTERDOWN || message == WM_POINTERUPDATE || message == WM_POINTERUP ||
           message == WM_POINTERCAPTURECHANGED;
}

void ReadPointerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        PointerMessageObserver observer) {
    if (!observer || !IsPointerMessage(message)) {
        return;
    }
    PointerMessage read;
    read.message = message;
    read.pointerId = LOWORD(wParam);
    if (!TouchApiGetPointerType(read.pointerId, &read.type)) {
        if (message != WM_POINTERCAPTURECHANGED) {
            return;
        }
        read.type = PT_POINTER;
    }
    if (message == WM_POINTERCAPTURECHANGED) {
        read.captureTo = reinterpret_cast<HWND>(lParam);
        observer(window, read);
        return;
    }
    if (read.type == PT_TOUCH &&
        ReadHistory(read.pointerId, TouchApiGetPointerFrameTouchInfoHistory, touchRecords,
                    read.frames, read.contacts)) {
        read.touch = touchRecords.data();
        observer(window, read);
    } else if (read.type == PT_PEN &&
               ReadHistory(read.pointerId, TouchApiGetPointerFramePenInfoHistory, penRecords,
                           read.frames, read.contacts)) {
        read.pen = penRecords.data();
        observer(window, read);
    }
}

std::optional<PointerDeviceRects> ReadPointerDeviceRects(HANDLE device) {
    PointerDeviceRects rects{};
    if (!TouchApiGetPointerDeviceRects(device, &rects.himetric, &rects.display)) {
        return std::nullopt;
    }
    return rects;
}

std::optional<std::vector<POINTER_DEVICE_INFO>> ReadPointerDevices() {
    UINT32 count = 0;
    if (!TouchApiGetPointerDevices(&count, nullptr)) {
        return std::nullopt;
    }
    std::vector<POINTER_DEVICE_INFO> devices(count < 64 ? count : 64);
    if (devices.empty()) {
        return devices;
    }
    count = static_cast<UINT32>(devices.size());
    if (!TouchApiGetPointerDevices(&count, devices.data())) {
        return std::nullopt;
    }
    devices.resize(count < devices.size() ? count : devices.size());
    return devices;
}
