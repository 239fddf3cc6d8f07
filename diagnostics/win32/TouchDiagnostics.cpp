/*
 * Gathers touch and pen input from WM_TOUCH and from pointer messages into one session made on
 * first use, and serves the diagnostics readout and the session report from it. The session holds
 * the input log, the clock, the contact and pen figures and a per-device mapping. Both input paths
 * build TouchSample values stamped by the session clock and pass them through FeedTouchSample or
 * FeedPenSample. These also tell ScheduleReadout whether contacts came or went. Painting goes
 * through ReadoutDue, which builds the readout again only when the schedule, the size or the font
 * asks, and through the one ReadoutPainter. WriteDiagnosticsReport writes the text report, the
 * input CSV and any added files under a fresh name, removing a partial set.
 */
#include "diagnostics/win32/TouchDiagnostics.h"

#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <utility>

#include "diagnostics/InputLog.h"
#include "diagnostics/InterruptedContacts.h"
#include "diagnostics/ReadoutSchedule.h"
#include "diagnostics/PenFigures.h"
#include "diagnostics/PointerFrames.h"
#include "diagnostics/SampleClock.h"
#include "diagnostics/TextPattern.h"
#include "diagnostics/win32/ReadoutDrawing.h"
#include "diagnostics/win32/SystemFacts.h"
#include "lang/LanguageArchive.h"
#include "lang/StringLookup.h"
#include "platform/Gdi.h"
#include "platform/LateBound.h"
#include "platform/WideText.h"
#include "touch/ContactTable.h"

namespace {

// A pointer device whose frames came: how its HIMETRIC positions map to pixels, and whether it
// says when it is confident of a contact.
struct DeviceSeen {
    // The frame's sourceDevice handle, by which SeenDevice searches the list.
    HANDLE device = nullptr;
    // Both rectangles stay empty when the device's rectangles could not be read when it was first
    // seen.
    std::optional<IntRect> himetric;
    std::optional<IntRect> display;
    // Set true once any contact of a frame carries POINTER_FLAG_CONFIDENCE, and never cleared
    // within the session.
    bool reportsConfidence = false;
};

// Everything ResetDiagnostics discards together. Listeners, report settings, the fixed scale, the
// painter and the schedule live outside it and survive a reset.
struct Session {
    TouchStatistics statistics;
    InputLog log;
    SampleClock clock;
    InterruptedContacts interrupted;
    // Cleared by SetDiagnosticsScale so that EnsureScale measures again.
    bool scaleMeasured = false;
    // Starts at WM_TOUCH and changes to pointer frames on the first pointer message; nothing sets
    // it back within a session.
    InputChannel channel = InputChannel::WmTouch;
    PointerFrameLedger frames;
    PenFigures pens;
    std::vector<DeviceSeen> devices;
};

Session* session = nullptr; // made on first use: the input ring is large once filled
bool readoutOn = false;
// When set, this scale replaces measurement on every EnsureScale call.
std::optional<PhysicalScale> fixedScale;
// When set, ReportFolder returns it as it is, without creating it.
std::optional<std::wstring> reportFolder;
std::function<void(const std::wstring&)> reportOpener;
// When set, this stamps the report instead of the local time.
std::optional<SYSTEMTIME> reportTime;
std::function<void(const std::wstring&)> reportFileWritten;
std::vector<ReportSectionSource> reportSources;
// Every suffix a report may write under its stem. A name is free only when none of them exists,
// and AddDiagnosticsReportSource appends more.
std::vector<std::wstring> reportSuffixes = {L".txt", L" inputs.csv"};
std::vector<TouchSampleListener> sampleListeners;
std::vector<TouchSampleListener> penListeners;
std::vector<InputLostListener> inputLostListeners;

// What the readout shows of the system, read when it is switched on: the display query costs
// more than a whole frame.
struct DisplayFacts {
    int width = 0;
    int height = 0;
    double refreshHz = 0;
    int maxTouches = 0;
};
DisplayFacts displayFacts;
// Read again while the readout is on: the user may change them in Settings meanwhile.
SystemTouchSettings touchSettings;

// The single painter; it keeps what it drew last from one frame to the next.
ReadoutPainter painter;
// Set by each PrepareFont call and handed to BuildReadout through the readout context.
int readoutLineHeight = 16;
// When set, it replaces the performance counter as the arrival time.
std::function<int64_t()> arrivalClock;

// When the readout drawn is built again: building it costs a good part of a frame, and drawing
// what moved costs more.
ReadoutSchedule schedule;
// Set while a timer will bring the figures up to the moves they have not shown yet.
bool catchUpPending = false;
// The readout built last, with the size and line height it was built for. Its serial grows each
// time its content changes, so the painter lays it out again.
struct DueReadout {
    Readout readout;
    uint64_t serial = 0;
    int width = -1;
    int height = -1;
    int lineHeight = -1;
    bool valid = false;
};
DueReadout due;
// The pen moved since its cross-hair was drawn: the cross-hair follows every report, its lines
// the readout's schedule.
bool penMoved = false;

// Every entry point reaches the session through here. It is made on the first call and lives until
// ResetDiagnostics deletes it.
Session& Current() {
    if (!session) {
        session = new Session;
    }
    return *session;
}

// The frequency is read once and cached. A zero result leaves it zero, and the next call asks
// again.
int64_t PerformanceFrequency() {
    static LARGE_INTEGER frequency{};
    if (!frequency.QuadPart) {
        QueryPerformanceFrequency(&frequency);
    }
    return frequency.QuadPart;
}

// The pointer frames' times are of the same counter: the two can be told apart by no more than
// the time the message waited.
int64_t ArrivalUs() {
    if (arrivalClock) {
        return arrivalClock();
    }
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    // Counter ticks become microseconds using the cached frequency.
    return PerformanceCountUs(static_cast<uint64_t>(counter.QuadPart), PerformanceFrequency());
}

int64_t NowUs() {
    // The arrival time is mapped onto the session clock's time line.
    return Current().clock.Now(ArrivalUs());
}

// The monitor rectangle of the last query, and where the window's client area stood then.
struct MonitorSeen {
    HWND window = nullptr;
    POINT origin{};
    RECT rect{};
};
std::optional<MonitorSeen> monitorSeen;

// Returns the window's monitor rectangle. Under Wine each monitor query costs about a tenth of a
// touch frame, so a touch message asks again only when the client area moved (clientOrigin);
// every other caller asks afresh.
RECT EnsureScale(HWND window, const POINT* clientOrigin = nullptr) {
    Session& s = Current();
    // A fixed scale wins on every call; otherwise the scale is measured once per session.
    if (fixedScale) {
        s.statistics.SetScale(*fixedScale);
    } else if (!s.scaleMeasured) {
        s.statistics.SetScale(MeasurePhysicalScale(window));
        s.scaleMeasured = true;
    }
    // The pen figures take the touch figures' scale on every call, so they follow
    // SetDiagnosticsScale too.
    s.pens.SetScale(s.statistics.Scale());
    // Only a touch caller from the same window and the same client origin reuses the last
    // rectangle. A move of even one pixel queries the monitor again.
    if (clientOrigin && monitorSeen && monitorSeen->window == window &&
        monitorSeen->origin.x == clientOrigin->x && monitorSeen->origin.y == clientOrigin->y) {
        return monitorSeen->rect;
    }
    const RECT monitor = WindowMonitorRect(window);
    // The screen size is updated only when the monitor is actually queried.
    s.statistics.SetScreenSize(monitor.right - monitor.left, monitor.bottom - monitor.top);
    POINT origin{0, 0};
    if (clientOrigin) {
        origin = *clientOrigin;
    } else {
        // Callers without an origin compute it here, so a later touch message from the same place
        // can reuse the cache.
        ClientToScreen(window, &origin);
    }
    monitorSeen = MonitorSeen{window, origin, monitor};
    return monitor;
}

DEVMODEW DisplayMode() {
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    // The return value is ignored. On failure the mode keeps its zeroed fields, so width, height
    // and refresh read 0.
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode;
}

// The readout to draw now, and its serial for the painter.
const DueReadout& ReadoutDue(HDC dc, int width, int height) {
    // The font is chosen first because its line height decides whether the built readout is stale.
    readoutLineHeight = painter.PrepareFont(dc, width);
    const int64_t now = ArrivalUs();
    // The readout is built again when none was built yet, when the schedule is due, or when width,
    // height or line height changed. For example, a client area widened from 800 to 801 pixels
    // builds again at once, even if the schedule is not due.
    if (!due.valid || schedule.Due(now) || due.width != width || due.height != height ||
        due.lineHeight != readoutLineHeight) {
        due.readout = CurrentDiagnosticsReadout(width, height);
        ++due.serial;
        schedule.Built(now);
        due.width = width;
        due.height = height;
        due.lineHeight = readoutLineHeight;
        due.valid = true;
    } else if (penMoved) {
        due.readout.penMark = PenMarkAt(Current().pens, NowUs());
        ++due.serial;
    }
    // Cleared in every case, since a full build has already placed the cross-hair.
    penMoved = false;
    return due;
}

// With the readout off, the painter prepares nothing, so everything drawn last differs from what
// is prepared.
void PrepareReadout(HDC dc, int width, int height) {
    if (readoutOn) {
        const DueReadout& readout = ReadoutDue(dc, width, height);
        painter.Prepare(dc, readout.readout, readout.serial);
    } else {
        painter.PrepareNothing();
    }
}

// The name form drops the colons, because Windows file names can't hold them.
std::wstring TimeStampForName(const SYSTEMTIME& t) {
    wchar_t text[32];
    wsprintfW(text, L"%04d-%02d-%02d %02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
              t.wSecond);
    return text;
}

std::u16string TimeStampForText(const SYSTEMTIME& t) {
    wchar_t text[32];
    wsprintfW(text, L"%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
              t.wSecond);
    return AsUtf16(text);
}

std::optional<std::wstring> ReportFolder() {
    if (reportFolder) {
        return *reportFolder;
    }
    // CSIDL_PERSONAL is the user's Documents folder, and the report folder is made under it.
    wchar_t documents[MAX_PATH] = {};
    if (FAILED(late::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT,
                                      documents))) {
        return std::nullopt;
    }
    const std::wstring folder = std::wstring(documents) + L"\\Quillfern";
    // A folder that already exists is accepted; any other failure to create it gives nothing.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return std::nullopt;
    }
    return folder;
}

enum class Created { Written, Exists, Failed };

// Creates the file anew, never over an existing one, and writes all bytes; a file that could
// not be written whole is removed again.
Created WriteNewFile(const std::wstring& path, const std::string& bytes) {
    // CREATE_NEW fails instead of overwriting, and share mode 0 keeps others out while the file is
    // written.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Exists tells the caller to try the next name; any other error stops it.
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Created::Exists
                                                                           : Created::Failed;
    }
    DWORD written = 0;
    // The whole buffer goes in one WriteFile call, and a short write counts as a failure.
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    // The close result counts too: the file is removed when either the write or the close failed.
    const bool closed = CloseHandle(file);
    if (!ok || !closed) {
        DeleteFileW(path.c_str());
        return Created::Failed;
    }
    return Created::Written;
}

// Anything at the path, or a path that can't be looked at, takes the name.
bool NameTaken(const std::wstring& path) {
    // Anything that exists at the path, file or folder, takes the name.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = GetLastError();
    // Only the two not-found errors leave a name free. Access denied, for example, counts as
    // taken, so the caller moves to the next number.
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// One touch input into the log, the figures and the listeners; a remnant of a contact already
// ended goes into the log only.
// Returns whether a contact came or went with it.
bool FeedTouchSample(Session& s, const TouchSample& sample) {
    s.log.Add(sample);
    // A remnant reaches neither the figures nor the listeners, and it never counts as coming or
    // going.
    if (s.interrupted.IsRemnant(sample)) {
        return false;
    }
    const int before = s.statistics.ActiveCount();
    s.statistics.Add(sample);
    for (const TouchSampleListener& listener : sampleListeners) {
        listener(sample);
    }
    // A Down or Up flag counts, and so does a change in how many contacts the figures hold active
    // after this input.
    return (sample.flags & (TouchFlag::Down | TouchFlag::Up)) != 0 ||
           s.statistics.ActiveCount() != before;
}

// A pen's input into the log, the pen's contacts and its listeners: never the touch figures.
// Returns whether the pen came or went with it.
bool FeedPenSample(Session& s, const TouchSample& sample) {
    s.log.Add(sample);
    s.pens.Add(sample);
    // Any pen input marks the cross-hair to be placed anew at the next frame, even when the lines
    // are not due.
    penMoved = true;
    for (const TouchSampleListener& listener : penListeners) {
        listener(sample);
    }
    // Unlike touch, only the flags count for the pen.
    return (sample.flags & (TouchFlag::Down | TouchFlag::Up)) != 0;
}

// After a message's inputs: contacts that came or went show at the next frame, moves alone once
// the readout's refresh interval has passed, also when no further report comes to bring a
// frame.
void ScheduleReadout(HWND window, bool comingOrGoing) {
    // Moves only note the schedule and arm one catch-up timer at a time, lasting the moving
    // refresh interval in milliseconds. If SetTimer fails, catchUpPending stays false, so the next
    // move tries again.
    if (comingOrGoing) {
        schedule.Changed();
        return;
    }
    schedule.Moved();
    if (readoutOn && !catchUpPending) {
        catchUpPending =
            SetTimer(window, kReadoutCatchUpTimerId,
                     static_cast<UINT>(ReadoutSchedule::kMovingRefreshUs / 1000), nullptr) != 0;
    }
}

// Every contact down ends as interrupted; what still comes of them is a remnant.
void EndContactsDown(Session& s) {
    // The ids are collected before the figures end their contacts. Later input under these ids
    // then counts as a remnant, and each input-lost listener is told afterwards.
    std::vector<uint32_t> ids;
    for (const ContactFigures& contact : s.statistics.Active()) {
        ids.push_back(contact.id);
    }
    s.interrupted.Interrupt(ids);
    s.statistics.Interrupt();
    for (const InputLostListener& listener : inputLostListeners) {
        listener();
    }
}

// The window lost the capture of a pointer: its contact ends as canceled, with an up flagged
// so, at its last position; what still comes of it is a remnant.
void CancelPointer(Session& s, uint32_t id, int64_t arrival) {
    TouchSample sample;
    sample.channel = InputChannel::PointerFrames;
    sample.id = id;
    sample.flags = TouchFlag::Up | TouchFlag::Canceled;
    sample.pointerFlags = PointerFlag::CaptureChanged | PointerFlag::Canceled;
    sample.timeUs = s.clock.Now(arrival);
    sample.timeResolutionUs = s.clock.ResolutionUs();
    // A touch contact is looked for first. It is fed its canceled up at the last screen and client
    // position, and only then marked interrupted, so that this up is not dropped as a remnant.
    for (const ContactFigures& contact : s.statistics.Active()) {
        if (contact.id == id) {
            sample.screenX = contact.screenX;
            sample.screenY = contact.screenY;
            sample.clientX = contact.clientX;
            sample.clientY = contact.clientY;
            FeedTouchSample(s, sample);
            s.interrupted.Interrupt({id});
            return;
        }
    }
    // Otherwise a pen contact that has not ended gets the same up with the pen flag, and it is not
    // marked interrupted. An id found in neither list changes nothing.
    for (const ContactFigures& contact : s.pens.List()) {
        if (contact.id == id && !contact.Ended()) {
            sample.pen = true;
            sample.flags |= TouchFlag::Pen;
            sample.screenX = contact.screenX;
            sample.screenY = contact.screenY;
            sample.clientX = contact.clientX;
            sample.clientY = contact.clientY;
            FeedPenSample(s, sample);
            return;
        }
    }
}

// Never empty.
std::optional<IntRect> ToIntRect(const RECT& r) {
    return IntRect{r.left, r.top, r.right, r.bottom};
}

// A device is found by its handle, or else added with its rectangles read once for the session.
// The returned reference stays valid only until another device is added, since push_back may move
// the vector's elements.
DeviceSeen& SeenDevice(Session& s, HANDLE device) {
    for (DeviceSeen& seen : s.devices) {
        if (seen.device == device) {
            return seen;
        }
    }
    DeviceSeen seen;
    seen.device = device;
    if (const std::optional<PointerDeviceRects> rects = ReadPointerDeviceRects(device)) {
        seen.himetric = ToIntRect(rects->himetric);
        seen.display = ToIntRect(rects->display);
    }
    s.devices.push_back(seen);
    return s.devices.back();
}

// A contact of a frame, but for its time: the positions from the monitor's corner and the
// client area's.
TouchSample PointerSample(const POINTER_INFO& info, const DeviceSeen& device, bool pen,
                          POINT origin, const RECT& monitor) {
    TouchSample sample;
    sample.id = info.pointerId;
    sample.channel = InputChannel::PointerFrames;
    sample.pen = pen;
    sample.framed = true;
    sample.frameId = info.frameId;
    sample.pointerFlags = info.pointerFlags;
    sample.flags = TouchFlagsOfPointer(info.pointerFlags, pen, device.reportsConfidence);
    // The digitizer's own position; the one handed on may be predicted ahead of it.
    const PixelPoint raw = SubPixelPosition(
        info.ptHimetricLocationRaw.x, info.ptHimetricLocationRaw.y, info.ptPixelLocationRaw.x,
        info.ptPixelLocationRaw.y, device.himetric, device.display);
    const PixelPoint predicted = SubPixelPosition(
        info.ptHimetricLocation.x, info.ptHimetricLocation.y, info.ptPixelLocation.x,
        info.ptPixelLocation.y, device.himetric, device.display);
    // Screen positions count from the monitor's top-left corner and client positions from the
    // client origin. For example, raw x 1930.25 on a monitor starting at 1920 with client origin
    // 1950 gives screenX 10.25 and clientX -19.75.
    sample.screenX = raw.x - monitor.left;
    sample.screenY = raw.y - monitor.top;
    sample.clientX = raw.x - origin.x;
    sample.clientY = raw.y - origin.y;
    sample.predictedX = predicted.x - monitor.left;
    sample.predictedY = predicted.y - monitor.top;
    // This assignment sets reported to Predicted alone; FillTouch and FillPen add their bits
    // afterwards.
    sample.reported = SampleValue::Predicted;
    return sample;
}

void FillTouch(TouchSample& sample, const POINTER_TOUCH_INFO& touch) {
    // The contact size comes from the raw contact rectangle in pixels, and is left at its default
    // without the mask bit.
    if (touch.touchMask & TOUCH_MASK_CONTACTAREA) {
        sample.widthPx = touch.rcContactRaw.right - touch.rcContactRaw.left;
        sample.heightPx = touch.rcContactRaw.bottom - touch.rcContactRaw.top;
    }
    if (touch.touchMask & TOUCH_MASK_PRESSURE) {
        sample.pressure = touch.pressure;
        sample.reported |= SampleValue::Pressure;
    }
    if (touch.touchMask & TOUCH_MASK_ORIENTATION) {
        sample.orientation = touch.orientation;
        sample.reported |= SampleValue::Orientation;
    }
}

void FillPen(TouchSample& sample, const POINTER_PEN_INFO& pen) {
    sample.penFlags = pen.penFlags;
    const struct {
        PEN_MASK mask;
        uint32_t value;
    } parts[] = {{PEN_MASK_PRESSURE, SampleValue::Pressure},
                 {PEN_MASK_ROTATION, SampleValue::Rotation},
                 {PEN_MASK_TILT_X, SampleValue::TiltX},
                 {PEN_MASK_TILT_Y, SampleValue::TiltY}};
    // The reported bits tell which values the device gave; every value is copied whatever the mask
    // says.
    for (const auto& part : parts) {
        if (pen.penMask & part.mask) {
            sample.reported |= part.value;
        }
    }
    sample.pressure = pen.pressure;
    sample.rotation = pen.rotation;
    sample.tiltX = pen.tiltX;
    sample.tiltY = pen.tiltY;
}

void ShowReportFailure(HWND window, const std::wstring& what) {
    const std::u16string text = FormatPattern(LookupString(35), {ToUtf16(what)});
    // A missing caption string leaves the message box untitled.
    const char16_t* caption = LookupString(60);
    MessageBoxW(window, AsWide(text.c_str()), caption ? AsWide(caption) : L"",
                MB_OK | MB_ICONERROR);
}

} // namespace

// The origin and the monitor are read once per message, and every input in the message shares one
// arrival time.
void DiagnosticsFeedTouchInputs(HWND window, const TOUCHINPUT* inputs, UINT count) {
    Session& s = Current();
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const RECT monitor = EnsureScale(window, &origin);
    const int64_t arrival = ArrivalUs();
    bool comingOrGoing = false;
    for (UINT i = 0; i < count; ++i) {
        const TOUCHINPUT& in = inputs[i];
        TouchSample sample;
        // StampTouchInput takes the input's millisecond dwTime and the arrival time; Source then
        // tells whether the clock used the arrival time.
        sample.timeUs = s.clock.StampTouchInput(in.dwTime, arrival);
        sample.timeResolutionUs = s.clock.ResolutionUs();
        sample.arrivalTime = s.clock.Source() == TimeSource::Arrival;
        sample.id = in.dwID;
        sample.flags = in.dwFlags;
        // Hundredths of a screen pixel; millimetres count from the monitor's corner.
        const double x = in.x / 100.0;
        const double y = in.y / 100.0;
        sample.screenX = x - monitor.left;
        sample.screenY = y - monitor.top;
        sample.clientX = x - origin.x;
        sample.clientY = y - origin.y;
        if (in.dwMask & TOUCHINPUTMASKF_CONTACTAREA) {
            // The contact size also comes in hundredths of a pixel, so 850 becomes 8.5.
            sample.widthPx = in.cxContact / 100.0;
            sample.heightPx = in.cyContact / 100.0;
        }
        // The input is fed before the OR, so every input is fed even after an earlier one came or
        // went.
        comingOrGoing = FeedTouchSample(s, sample) || comingOrGoing;
    }
    ScheduleReadout(window, comingOrGoing);
}

bool DiagnosticsPointerChannelFeeds() {
    return Current().channel == InputChannel::PointerFrames;
}

void DiagnosticsFeedPointerMessage(HWND window, const PointerMessage& message) {
    Session& s = Current();
    const int64_t arrival = ArrivalUs();
    // A capture change carries no frames. It is handled on its own and ends here.
    if (message.message == WM_POINTERCAPTURECHANGED) {
        // Taken by a window of this one's: nothing was lost.
        if (message.captureTo != window && s.channel == InputChannel::PointerFrames) {
            CancelPointer(s, message.pointerId, arrival);
            // The canceled up changes the contacts, so the readout is due at once.
            schedule.Changed();
        }
        return;
    }
    bool comingOrGoing = false;
    if (s.channel != InputChannel::PointerFrames) {
        // Contacts WM_TOUCH measured may carry other ids in the frames: they end here, and what
        // still comes of them under their ids is no new contact.
        if (s.statistics.ActiveCount() > 0) {
            EndContactsDown(s);
        }
        // The switch itself counts as a change, and the clock is rebased on this arrival.
        comingOrGoing = true;
        s.channel = InputChannel::PointerFrames;
        s.clock.Rebase(arrival);
    }
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const RECT monitor = EnsureScale(window, &origin);
    const bool pen = message.type == PT_PEN;
    // One timestamp resolution, taken from the counter frequency, serves every contact of the
    // message.
    const int64_t resolution = PerformanceCountResolutionUs(PerformanceFrequency());
    // The ledger's message is keyed by the source device of frame 0's first contact, which is the
    // newest frame.
    s.frames.BeginMessage(reinterpret_cast<uintptr_t>(message.Info(0, 0).sourceDevice));
    // The history is newest first.
    for (UINT32 frame = message.frames; frame-- > 0;) {
        const POINTER_INFO& head = message.Info(frame, 0);
        // A frame that TakeFrame refuses is skipped whole, including the device lookup.
        if (!s.frames.TakeFrame(head.frameId)) {
            continue;
        }
        DeviceSeen& device = SeenDevice(s, head.sourceDevice);
        // The loop stops at the first contact with the confidence flag, and once set the device
        // keeps it.
        for (UINT32 c = 0; c < message.contacts && !device.reportsConfidence; ++c) {
            device.reportsConfidence =
                (message.Info(frame, c).pointerFlags & POINTER_FLAG_CONFIDENCE) != 0;
        }
        for (UINT32 c = 0; c < message.contacts; ++c) {
            const POINTER_INFO& info = message.Info(frame, c);
            // A contact aimed at another window is not this one's, as WM_TOUCH would not be.
            if (info.hwndTarget && info.hwndTarget != window) {
                continue;
            }
            TouchSample sample = PointerSample(info, device, pen, origin, monitor);
            // A zero PerformanceCount gives no time of its own, and SampleClock::Stamp then
            // decides from the arrival time.
            const std::optional<int64_t> time =
                info.PerformanceCount ? std::optional<int64_t>(PerformanceCountUs(
                                            info.PerformanceCount, PerformanceFrequency()))
                                      : std::nullopt;
            sample.timeUs = s.clock.Stamp(time, resolution, arrival, SampleClock::Trailing::Kept);
            sample.timeResolutionUs = s.clock.ResolutionUs();
            sample.arrivalTime = s.clock.Source() == TimeSource::Arrival;
            if (pen) {
                // The pen and touch arrays run frame by frame with the contacts inside each frame.
                // With 3 contacts, frame 2's contact 1 sits at index 2*3+1 = 7.
                FillPen(sample, message.pen[static_cast<size_t>(frame) * message.contacts + c]);
                comingOrGoing = FeedPenSample(s, sample) || comingOrGoing;
            } else {
                FillTouch(sample, message.touch[static_cast<size_t>(frame) * message.contacts + c]);
                comingOrGoing = FeedTouchSample(s, sample) || comingOrGoing;
            }
        }
    }
    s.frames.EndMessage();
    ScheduleReadout(window, comingOrGoing);
    // While the readout is on, a pen message repaints at once, so the cross-hair follows every
    // report.
    if (pen && readoutOn) {
        RefreshTouchFrame(window);
    }
}

void AddDiagnosticsPenListener(TouchSampleListener listener) {
    penListeners.push_back(std::move(listener));
}

bool DiagnosticsReadoutOn() {
    return readoutOn;
}

void ToggleDiagnosticsReadout(HWND window) {
    // Each toggle makes the readout due.
    readoutOn = !readoutOn;
    schedule.Changed();
    if (readoutOn) {
        // Switching on measures the scale and reads the display mode, the maximum touches and the
        // touch settings once. The diagnostics timer then rereads only the settings.
        EnsureScale(window);
        const DEVMODEW mode = DisplayMode();
        displayFacts = {static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight),
                        static_cast<double>(mode.dmDisplayFrequency),
                        GetSystemMetrics(SM_MAXIMUMTOUCHES)};
        touchSettings = ReadSystemTouchSettings();
        SetTimer(window, kDiagnosticsTimerId, kDiagnosticsTimerMs, nullptr);
    } else {
        // Switching off stops both timers and clears the catch-up flag, so the next move after
        // switching on can arm it again.
        KillTimer(window, kDiagnosticsTimerId);
        KillTimer(window, kReadoutCatchUpTimerId);
        catchUpPending = false;
    }
    InvalidateRect(window, nullptr, FALSE);
}

void HandleDiagnosticsTimer(HWND window, UINT_PTR timerId) {
    // The catch-up timer is killed on its first tick. It repaints only if moves are still unshown
    // and the readout is on.
    if (timerId == kReadoutCatchUpTimerId) {
        KillTimer(window, kReadoutCatchUpTimerId);
        catchUpPending = false;
        if (readoutOn && schedule.MovesPending()) {
            RefreshTouchFrame(window);
        }
        return;
    }
    if (timerId != kDiagnosticsTimerId || !readoutOn) {
        return;
    }
    // The regular tick advances the figures to now and rereads the touch settings; a change in
    // them makes the readout due.
    Current().statistics.Tick(NowUs());
    const SystemTouchSettings now = ReadSystemTouchSettings();
    if (now != touchSettings) {
        touchSettings = now;
        schedule.Changed();
    }
    // Over the touch picture only what changed is copied; elsewhere the whole window is drawn.
    RefreshTouchFrame(window);
}

// Unlike CancelPointer, this ends every active touch contact, and the whole window is invalidated
// when the readout is on.
void DiagnosticsInputLost(HWND window) {
    EndContactsDown(Current());
    schedule.Changed();
    if (readoutOn) {
        InvalidateRect(window, nullptr, FALSE);
    }
}

void AddDiagnosticsInputLostListener(InputLostListener listener) {
    inputLostListeners.push_back(std::move(listener));
}

bool DiagnosticsContactInterrupted(uint32_t id) {
    return Current().interrupted.Holds(id);
}

// The figures are advanced to now before the readout is built. The display facts and the settings
// are those read when the readout was switched on or at the last timer tick, and the line height
// is that of the last PrepareFont.
Readout CurrentDiagnosticsReadout(int width, int height) {
    Session& s = Current();
    const int64_t now = NowUs();
    s.statistics.Tick(now);
    ReadoutContext context;
    context.width = width;
    context.height = height;
    context.lineHeight = readoutLineHeight;
    context.contactRadius = ContactRadius;
    context.displayWidth = displayFacts.width;
    context.displayHeight = displayFacts.height;
    context.maxTouches = displayFacts.maxTouches;
    context.refreshHz = displayFacts.refreshHz;
    context.nowUs = now;
    context.system = touchSettings;
    context.clock = s.clock.Facts();
    context.input = ChannelFacts{s.channel, s.frames.Counts(), s.pens.ContactCount()};
    context.pens = &s.pens;
    return BuildReadout(s.statistics, context);
}

// Each overlay call prepares first. When nothing came due between the two calls of a frame, the
// serial is unchanged and the painter keeps its layout.
void AddDiagnosticsReadoutChanges(HDC dc, int width, int height, HRGN area) {
    PrepareReadout(dc, width, height);
    painter.AddChanges(area);
}

void DrawDiagnosticsReadout(HDC dc, int width, int height, HRGN area) {
    PrepareReadout(dc, width, height);
    painter.Draw(dc, area);
}

const TouchFrameOverlay DiagnosticsReadoutOverlay{
    DiagnosticsReadoutOn, AddDiagnosticsReadoutChanges, DrawDiagnosticsReadout};

// Unlike the readout, the report reads the display mode, the system metrics, the settings and the
// pointer devices afresh on each call.
SystemFacts GatherSystemFacts(HWND window) {
    Session& s = Current();
    EnsureScale(window);
    const DEVMODEW mode = DisplayMode();
    SystemFacts facts;
    facts.program = NeutralStrings[0] ? std::u16string(NeutralStrings[0]) : u"Quillfern";
    const std::wstring version = WindowsVersionText();
    facts.windowsVersion = ToUtf16(version);
    facts.displayWidth = static_cast<int>(mode.dmPelsWidth);
    facts.displayHeight = static_cast<int>(mode.dmPelsHeight);
    facts.refreshHz = static_cast<int>(mode.dmDisplayFrequency);
    facts.scale = s.statistics.Scale();
    facts.digitizerFlags = static_cast<uint32_t>(GetSystemMetrics(SM_DIGITIZER));
    facts.maxTouches = GetSystemMetrics(SM_MAXIMUMTOUCHES);
    facts.clock = s.clock.Facts();
    facts.inputsSeen = s.log.Total();
    facts.inputsKept = s.log.Size();
    facts.touchSettings = ReadSystemTouchSettings();
    facts.input = ChannelFacts{s.channel, s.frames.Counts(), s.pens.ContactCount()};
    facts.pointerDevices = ReadPointerDeviceFacts();
    facts.penContacts = s.pens.List();
    return facts;
}

std::optional<std::wstring> WriteDiagnosticsReport(HWND window) {
    Session& s = Current();
    // The figures are advanced to now before anything reads them.
    s.statistics.Tick(NowUs());
    SYSTEMTIME now{};
    if (reportTime) {
        now = *reportTime;
    } else {
        GetLocalTime(&now);
    }
    const std::optional<std::wstring> folder = ReportFolder();
    if (!folder) {
        // Without a folder, the message names the configured folder, or else a fixed path under
        // Documents.
        ShowReportFailure(window, reportFolder.value_or(L"Documents\\Quillfern"));
        return std::nullopt;
    }
    const std::wstring base = L"Quillfern report " + TimeStampForName(now);
    const std::u16string dated = TimeStampForText(now);
    std::wstring failed = *folder;
    // Names are tried from the bare stamp, then with " (2)" through " (999)"; n = 1 adds nothing.
    for (int n = 1; n < 1000; ++n) {
        wchar_t number[16] = L"";
        if (n > 1) {
            wsprintfW(number, L" (%d)", n);
        }
        const std::wstring name = base + number;
        const std::wstring stem = *folder + L"\\" + name;
        bool taken = false;
        // A name is taken when any registered suffix already exists under it, not only the
        // suffixes this report writes.
        for (const std::wstring& suffix : reportSuffixes) {
            taken = taken || NameTaken(stem + suffix);
        }
        if (taken) {
            continue;
        }
        // Sections and files are gathered afresh for each name tried, since each source receives
        // the name.
        std::vector<ReportSection> extra;
        if (s.pens.InputCount() > 0) {
            extra.push_back(PenReportSection(s.pens));
        }
        std::vector<ReportFile> files;
        for (const ReportSectionSource& source : reportSources) {
            ReportPart part = source(name);
            for (ReportSection& section : part.sections) {
                extra.push_back(std::move(section));
            }
            for (ReportFile& file : part.files) {
                files.push_back(std::move(file));
            }
        }
        const std::wstring text = stem + L".txt";
        // The text report and the CSV go first, so the text file is the one that claims the name.
        files.insert(files.begin(),
                     {{L".txt", ToUtf8File(BuildSessionReport(dated, GatherSystemFacts(window),
                                                              s.statistics, extra))},
                      {L" inputs.csv", s.log.Csv()}});
        // The text claims the name: when another report took it meanwhile, the next name.
        std::vector<std::wstring> written;
        Created created = Created::Written;
        for (const ReportFile& file : files) {
            const std::wstring path = stem + file.suffix;
            created = WriteNewFile(path, file.bytes);
            // The first file not written stops the set, and failed holds its path for the message.
            if (created != Created::Written) {
                failed = path;
                break;
            }
            written.push_back(path);
            if (reportFileWritten) {
                reportFileWritten(path);
            }
        }
        // With every file written, the text report is opened through the opener if one is set, or
        // else through the shell's open verb, and its path is returned.
        if (created == Created::Written) {
            if (reportOpener) {
                reportOpener(text);
            } else {
                late::ShellExecuteW(window, L"open", text.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            }
            return text;
        }
        // No partial set stays behind.
        for (auto path = written.rbegin(); path != written.rend(); ++path) {
            DeleteFileW(path->c_str());
        }
        // Only a name found taken before anything was written moves on to the next number. Any
        // other failure leaves the loop, including Exists on the CSV after the text file was
        // written.
        if (!(created == Created::Exists && written.empty())) {
            break;
        }
    }
    // Also reached when all 999 names were taken; failed then still holds the folder.
    ShowReportFailure(window, failed);
    return std::nullopt;
}

void AddDiagnosticsReportSource(ReportSectionSource source,
                                std::vector<std::wstring> fileSuffixes) {
    reportSources.push_back(std::move(source));
    // These suffixes join the name check for every later report.
    for (std::wstring& suffix : fileSuffixes) {
        reportSuffixes.push_back(std::move(suffix));
    }
}

void AddDiagnosticsSampleListener(TouchSampleListener listener) {
    sampleListeners.push_back(std::move(listener));
}

const TouchStatistics& DiagnosticsStatistics() {
    return Current().statistics;
}

PhysicalScale DiagnosticsScale() {
    return Current().statistics.Scale();
}

PhysicalScale MeasureDiagnosticsScale(HWND window) {
    EnsureScale(window);
    return Current().statistics.Scale();
}

ScreenFrame DiagnosticsScreenFrame(HWND window) {
    const RECT monitor = EnsureScale(window);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return ScreenFrame{static_cast<double>(origin.x - monitor.left),
                       static_cast<double>(origin.y - monitor.top), monitor.right - monitor.left,
                       monitor.bottom - monitor.top};
}

// Setting or clearing the fixed scale forgets the measured one. After clearing, the scale is
// unknown until the next EnsureScale measures it again.
void SetDiagnosticsScale(std::optional<PhysicalScale> scale) {
    fixedScale = scale;
    schedule.Changed();
    Current().scaleMeasured = false;
    Current().statistics.SetScale(scale.value_or(PhysicalScale{}));
}

void SetDiagnosticsReportFolder(std::optional<std::wstring> folder) {
    reportFolder = std::move(folder);
}

void SetDiagnosticsReportOpener(std::function<void(const std::wstring&)> opener) {
    reportOpener = std::move(opener);
}

void SetDiagnosticsReportTime(std::optional<SYSTEMTIME> time) {
    reportTime = time;
}

void SetDiagnosticsReportFileWritten(std::function<void(const std::wstring&)> written) {
    reportFileWritten = std::move(written);
}

// The next Current makes a fresh session. The due readout is kept but becomes due through the
// schedule.
void ResetDiagnostics() {
    delete session;
    session = nullptr;
    penMoved = false;
    monitorSeen.reset();
    schedule.Changed();
}

void DiagnosticsDisplayChanged() {
    // The next monitor query asks the system again, even from an unchanged client origin.
    monitorSeen.reset();
}

int64_t DiagnosticsArrivalUs() {
    return ArrivalUs();
}

void SetDiagnosticsClock(std::function<int64_t()> arrivalUs) {
    // A new clock makes the readout due at once.
    arrivalClock = std::move(arrivalUs);
    schedule.Changed();
}
