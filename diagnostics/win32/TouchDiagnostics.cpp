#include "diagnostics/win32/TouchDiagnostics.h"

#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <utility>

#include "diagnostics/InputLog.h"
#include "diagnostics/InterruptedContacts.h"
#include "diagnostics/ReadoutSchedule.h"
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

struct Session {
    TouchStatistics statistics;
    InputLog log;
    SampleClock clock;
    InterruptedContacts interrupted;
    bool scaleMeasured = false;
};

Session* session = nullptr; // made on first use: the input ring is large once filled
bool readoutOn = false;
std::optional<PhysicalScale> fixedScale;
std::optional<std::wstring> reportFolder;
std::function<void(const std::wstring&)> reportOpener;
std::optional<SYSTEMTIME> reportTime;
std::function<void(const std::wstring&)> reportFileWritten;
std::vector<ReportSectionSource> reportSources;
std::vector<std::wstring> reportSuffixes = {L".txt", L" inputs.csv"};
std::vector<TouchSampleListener> sampleListeners;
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

ReadoutPainter painter;
int readoutLineHeight = 16;
std::function<int64_t()> arrivalClock;

// When the readout drawn is built again: building it costs a good part of a frame, and drawing
// what moved costs more.
ReadoutSchedule schedule;
// Set while a timer will bring the figures up to the moves they have not shown yet.
bool catchUpPending = false;
struct DueReadout {
    Readout readout;
    uint64_t serial = 0;
    int width = -1;
    int height = -1;
    int lineHeight = -1;
    bool valid = false;
};
DueReadout due;

Session& Current() {
    if (!session) {
        session = new Session;
    }
    return *session;
}

int64_t ArrivalUs() {
    if (arrivalClock) {
        return arrivalClock();
    }
    static LARGE_INTEGER frequency{};
    if (!frequency.QuadPart) {
        QueryPerformanceFrequency(&frequency);
    }
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return static_cast<int64_t>(static_cast<double>(counter.QuadPart) * 1e6 /
                                static_cast<double>(frequency.QuadPart));
}

int64_t NowUs() {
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
    if (fixedScale) {
        s.statistics.SetScale(*fixedScale);
    } else if (!s.scaleMeasured) {
        s.statistics.SetScale(MeasurePhysicalScale(window));
        s.scaleMeasured = true;
    }
    if (clientOrigin && monitorSeen && monitorSeen->window == window &&
        monitorSeen->origin.x == clientOrigin->x && monitorSeen->origin.y == clientOrigin->y) {
        return monitorSeen->rect;
    }
    const RECT monitor = WindowMonitorRect(window);
    s.statistics.SetScreenSize(monitor.right - monitor.left, monitor.bottom - monitor.top);
    POINT origin{0, 0};
    if (clientOrigin) {
        origin = *clientOrigin;
    } else {
        ClientToScreen(window, &origin);
    }
    monitorSeen = MonitorSeen{window, origin, monitor};
    return monitor;
}

DEVMODEW DisplayMode() {
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode;
}

// The readout to draw now, and its serial for the painter.
const DueReadout& ReadoutDue(HDC dc, int width, int height) {
    readoutLineHeight = painter.PrepareFont(dc, width);
    const int64_t now = ArrivalUs();
    if (!due.valid || schedule.Due(now) || due.width != width || due.height != height ||
        due.lineHeight != readoutLineHeight) {
        due.readout = CurrentDiagnosticsReadout(width, height);
        ++due.serial;
        schedule.Built(now);
        due.width = width;
        due.height = height;
        due.lineHeight = readoutLineHeight;
        due.valid = true;
    }
    return due;
}

void PrepareReadout(HDC dc, int width, int height) {
    if (readoutOn) {
        const DueReadout& readout = ReadoutDue(dc, width, height);
        painter.Prepare(dc, readout.readout, readout.serial);
    } else {
        painter.PrepareNothing();
    }
}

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
    wchar_t documents[MAX_PATH] = {};
    if (FAILED(late::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT,
                                      documents))) {
        return std::nullopt;
    }
    const std::wstring folder = std::wstring(documents) + L"\\Quillfern";
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return std::nullopt;
    }
    return folder;
}

enum class Created { Written, Exists, Failed };

// Creates the file anew, never over an existing one, and writes all bytes; a file that could
// not be written whole is removed again.
Created WriteNewFile(const std::wstring& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Created::Exists
                                                                           : Created::Failed;
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    const bool closed = CloseHandle(file);
    if (!ok || !closed) {
        DeleteFileW(path.c_str());
        return Created::Failed;
    }
    return Created::Written;
}

// Anything at the path, or a path that can't be looked at, takes the name.
bool NameTaken(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

void ShowReportFailure(HWND window, const std::wstring& what) {
    const std::u16string text = FormatPattern(LookupString(35), {ToUtf16(what)});
    const char16_t* caption = LookupString(60);
    MessageBoxW(window, AsWide(text.c_str()), caption ? AsWide(caption) : L"",
                MB_OK | MB_ICONERROR);
}

} // namespace

void DiagnosticsFeedTouchInputs(HWND window, const TOUCHINPUT* inputs, UINT count) {
    Session& s = Current();
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const RECT monitor = EnsureScale(window, &origin);
    const int64_t arrival = ArrivalUs();
    const int activeBefore = s.statistics.ActiveCount();
    bool comingOrGoing = false;
    for (UINT i = 0; i < count; ++i) {
        const TOUCHINPUT& in = inputs[i];
        TouchSample sample;
        sample.timeUs = s.clock.StampTouchInput(in.dwTime, arrival);
        sample.timeResolutionUs = s.clock.ResolutionUs();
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
            sample.widthPx = in.cxContact / 100.0;
            sample.heightPx = in.cyContact / 100.0;
        }
        s.log.Add(sample);
        if (s.interrupted.IsRemnant(sample)) {
            continue;
        }
        comingOrGoing = comingOrGoing || (in.dwFlags & (TOUCHEVENTF_DOWN | TOUCHEVENTF_UP));
        s.statistics.Add(sample);
        for (const TouchSampleListener& listener : sampleListeners) {
            listener(sample);
        }
    }
    if (comingOrGoing || s.statistics.ActiveCount() != activeBefore) {
        schedule.Changed();
        return;
    }
    schedule.Moved();
    // The last moves of a stroke are shown once the refresh interval has passed, also when no
    // further report comes to bring a frame.
    if (readoutOn && !catchUpPending) {
        catchUpPending =
            SetTimer(window, kReadoutCatchUpTimerId,
                     static_cast<UINT>(ReadoutSchedule::kMovingRefreshUs / 1000), nullptr) != 0;
    }
}

bool DiagnosticsReadoutOn() {
    return readoutOn;
}

void ToggleDiagnosticsReadout(HWND window) {
    readoutOn = !readoutOn;
    schedule.Changed();
    if (readoutOn) {
        EnsureScale(window);
        const DEVMODEW mode = DisplayMode();
        displayFacts = {static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight),
                        static_cast<double>(mode.dmDisplayFrequency),
                        GetSystemMetrics(SM_MAXIMUMTOUCHES)};
        touchSettings = ReadSystemTouchSettings();
        SetTimer(window, kDiagnosticsTimerId, kDiagnosticsTimerMs, nullptr);
    } else {
        KillTimer(window, kDiagnosticsTimerId);
        KillTimer(window, kReadoutCatchUpTimerId);
        catchUpPending = false;
    }
    InvalidateRect(window, nullptr, FALSE);
}

void HandleDiagnosticsTimer(HWND window, UINT_PTR timerId) {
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
    Current().statistics.Tick(NowUs());
    const SystemTouchSettings now = ReadSystemTouchSettings();
    if (now != touchSettings) {
        touchSettings = now;
        schedule.Changed();
    }
    // Over the touch picture only what changed is copied; elsewhere the whole window is drawn.
    RefreshTouchFrame(window);
}

void DiagnosticsInputLost(HWND window) {
    Session& s = Current();
    std::vector<uint32_t> ids;
    for (const ContactFigures& contact : s.statistics.Active()) {
        ids.push_back(contact.id);
    }
    s.interrupted.Interrupt(ids);
    s.statistics.Interrupt();
    schedule.Changed();
    for (const InputLostListener& listener : inputLostListeners) {
        listener();
    }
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
    return BuildReadout(s.statistics, context);
}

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
    return facts;
}

std::optional<std::wstring> WriteDiagnosticsReport(HWND window) {
    Session& s = Current();
    s.statistics.Tick(NowUs());
    SYSTEMTIME now{};
    if (reportTime) {
        now = *reportTime;
    } else {
        GetLocalTime(&now);
    }
    const std::optional<std::wstring> folder = ReportFolder();
    if (!folder) {
        ShowReportFailure(window, reportFolder.value_or(L"Documents\\Quillfern"));
        return std::nullopt;
    }
    const std::wstring base = L"Quillfern report " + TimeStampForName(now);
    const std::u16string dated = TimeStampForText(now);
    std::wstring failed = *folder;
    for (int n = 1; n < 1000; ++n) {
        wchar_t number[16] = L"";
        if (n > 1) {
            wsprintfW(number, L" (%d)", n);
        }
        const std::wstring name = base + number;
        const std::wstring stem = *folder + L"\\" + name;
        bool taken = false;
        for (const std::wstring& suffix : reportSuffixes) {
            taken = taken || NameTaken(stem + suffix);
        }
        if (taken) {
            continue;
        }
        std::vector<ReportSection> extra;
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
            if (created != Created::Written) {
                failed = path;
                break;
            }
            written.push_back(path);
            if (reportFileWritten) {
                reportFileWritten(path);
            }
        }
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
        if (!(created == Created::Exists && written.empty())) {
            break;
        }
    }
    ShowReportFailure(window, failed);
    return std::nullopt;
}

void AddDiagnosticsReportSource(ReportSectionSource source,
                                std::vector<std::wstring> fileSuffixes) {
    reportSources.push_back(std::move(source));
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

void ResetDiagnostics() {
    delete session;
    session = nullptr;
    monitorSeen.reset();
    schedule.Changed();
}

void DiagnosticsDisplayChanged() {
    monitorSeen.reset();
}

int64_t DiagnosticsArrivalUs() {
    return ArrivalUs();
}

void SetDiagnosticsClock(std::function<int64_t()> arrivalUs) {
    arrivalClock = std::move(arrivalUs);
    schedule.Changed();
}
