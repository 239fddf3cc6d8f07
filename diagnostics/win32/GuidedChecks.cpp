#include "diagnostics/win32/GuidedChecks.h"

#include <string>
#include <utility>
#include <vector>

#include "diagnostics/win32/CheckDrawing.h"
#include "diagnostics/win32/LineCheckDrawing.h"
#include "diagnostics/win32/TouchDiagnostics.h"
#include "platform/AppState.h"
#include "platform/Gdi.h"
#include "platform/WideText.h"
#include "touch/win32/TouchPaint.h"

namespace {

GuidedCheck shown = GuidedCheck::None;
HWND checkWindow = nullptr;
bool hooked = false;

CoverageGrid grid;
bool gridRan = false;
GhostWatch watch;
int64_t ghostDurationUs = GhostWatch::kDurationUs;
int secondsDrawn = -1; // the countdown's figure on screen
AccuracyCheck accuracy;
bool accuracyRan = false;
LineCheck lines;
bool linesRan = false;

// The check's frame is composed here and copied in one BitBlt; kept while a check is shown.
HDC frameDC = nullptr;
HBITMAP frameBitmap = nullptr;
int frameWidth = -1;
int frameHeight = -1;
// The grid's picture in the frame, drawn again only where it changed while the frame holds
// nothing else: no other check's picture, no readout over it.
CoverageGridPainter gridPainter;
bool frameHoldsGrid = false;

// The watch runs on the arrival clock: its countdown is wall time, and the session's input
// clock has no time at all before the first input.
int64_t WatchClockUs() {
    return DiagnosticsArrivalUs();
}

ReportSection ToReportSection(CheckSection section) {
    return ReportSection{std::move(section.title), std::move(section.lines), section.verdict};
}

constexpr const wchar_t* kGridPictureSuffix = L" grid.png";

// The grid's picture goes beside the report's text, named after it as the inputs' CSV is.
ReportPart ReportSections(const std::wstring& reportName) {
    ReportPart part;
    if (gridRan) {
        std::u16string name;
        if (std::optional<std::string> png = CoverageGridPng(grid)) {
            name = ToUtf16(reportName + kGridPictureSuffix);
            part.files.push_back({kGridPictureSuffix, std::move(*png)});
        }
        part.sections.push_back(ToReportSection(CoverageReport(grid, name)));
    }
    if (watch.State() != GhostWatch::Phase::Idle) {
        watch.Advance(WatchClockUs());
        part.sections.push_back(ToReportSection(GhostReport(watch)));
    }
    if (accuracyRan) {
        part.sections.push_back(ToReportSection(AccuracyReport(accuracy)));
    }
    if (linesRan) {
        part.sections.push_back(ToReportSection(LineReport(lines)));
    }
    return part;
}

void SyncWatchTimer(HWND window) {
    if (shown == GuidedCheck::GhostWatch && watch.State() == GhostWatch::Phase::Watching) {
        SetTimer(window, kGhostWatchTimerId, kGhostWatchTimerMs, nullptr);
    } else {
        KillTimer(window, kGhostWatchTimerId);
    }
}

void FeedShownCheck(const TouchSample& sample) {
    switch (shown) {
    case GuidedCheck::CoverageGrid:
        grid.Feed(sample);
        break;
    case GuidedCheck::GhostWatch: {
        TouchSample timed = sample;
        timed.timeUs = WatchClockUs();
        watch.Feed(timed);
        SyncWatchTimer(checkWindow);
        break;
    }
    case GuidedCheck::Accuracy:
        accuracy.Feed(sample);
        break;
    case GuidedCheck::Lines:
        lines.Feed(sample);
        break;
    case GuidedCheck::None:
        break;
    }
    // No invalidation here: while a check is shown the window never holds a touch frame, so
    // every touch message invalidates the whole window (RedrawTouchFrameInFull below).
}

// A pen lands on the accuracy check's targets; the other checks are the fingers'. Its messages
// bring no WM_TOUCH to repaint the window: a landing or a refusal asks for it here.
void FeedPen(const TouchSample& sample) {
    if (shown != GuidedCheck::Accuracy) {
        return;
    }
    const size_t landed = accuracy.Landings().size();
    const bool refused = accuracy.LastRefused();
    accuracy.Feed(sample);
    if (accuracy.Landings().size() != landed || accuracy.LastRefused() != refused) {
        InvalidateRect(checkWindow, nullptr, FALSE);
    }
}

// The contacts down when the input was lost end in the watch too: none stays down to its end,
// and none comes back as a ghost.
void InputLost() {
    if (shown == GuidedCheck::GhostWatch) {
        watch.Interrupt(WatchClockUs());
        SyncWatchTimer(checkWindow);
        InvalidateRect(checkWindow, nullptr, FALSE);
    }
}

// Hooked on the first check: until then the diagnostics run exactly as without the checks.
void Hook() {
    if (hooked) {
        return;
    }
    hooked = true;
    AddDiagnosticsSampleListener(FeedShownCheck);
    AddDiagnosticsPenListener(FeedPen);
    AddDiagnosticsInputLostListener(InputLost);
    AddDiagnosticsReportSource(ReportSections, {kGridPictureSuffix});
}

void ReleaseFrame() {
    frameHoldsGrid = false;
    if (frameDC) {
        DeleteDC(frameDC);
        frameDC = nullptr;
    }
    if (frameBitmap) {
        DeleteObject(frameBitmap);
        frameBitmap = nullptr;
    }
    frameWidth = -1;
    frameHeight = -1;
}

bool PrepareFrame(HDC compatibleWith, int width, int height) {
    if (!frameDC) {
        frameDC = CreateCompatibleDC(compatibleWith);
        if (!frameDC) {
            return false;
        }
    }
    if (frameBitmap && width == frameWidth && height == frameHeight) {
        return true;
    }
    const HBITMAP bitmap = CreateCompatibleBitmap(compatibleWith, width, height);
    if (!bitmap) {
        return false;
    }
    SelectObject(frameDC, bitmap);
    if (frameBitmap) {
        DeleteObject(frameBitmap);
    }
    frameBitmap = bitmap;
    frameHoldsGrid = false;
    frameWidth = width;
    frameHeight = height;
    return true;
}

SIZE ClientSize(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right, client.bottom};
}

// Which check the window shows; a running watch left for another check ends early. Either way
// the touch picture, when it comes back, is composed in full.
void Show(HWND window, GuidedCheck check) {
    Hook();
    if (shown == GuidedCheck::GhostWatch && check != GuidedCheck::GhostWatch) {
        watch.EndEarly(WatchClockUs());
    }
    shown = check;
    checkWindow = window;
    secondsDrawn = -1;
    SyncWatchTimer(window);
    if (check == GuidedCheck::None) {
        ReleaseFrame();
    }
    RedrawTouchFrameInFull(window);
}

void StartGrid(HWND window) {
    const SIZE size = ClientSize(window);
    grid = CoverageGrid(size.cx, size.cy, MeasureDiagnosticsScale(window),
                        DiagnosticsScreenFrame(window));
    gridRan = true;
}

void StartAccuracy(HWND window) {
    const SIZE size = ClientSize(window);
    accuracy = AccuracyCheck(size.cx, size.cy, MeasureDiagnosticsScale(window),
                             DiagnosticsScreenFrame(window));
    accuracyRan = true;
}

void StartLines(HWND window) {
    const SIZE size = ClientSize(window);
    lines = LineCheck(size.cx, size.cy, MeasureDiagnosticsScale(window),
                      DiagnosticsScreenFrame(window));
    linesRan = true;
}

// G, A and S: the check starts afresh, or is left when it is shown.
void ToggleCheck(HWND window, GuidedCheck check, void (*start)(HWND)) {
    if (shown == check) {
        Show(window, GuidedCheck::None);
        return;
    }
    start(window);
    Show(window, check);
}

std::vector<uint32_t> IdsDown() {
    std::vector<uint32_t> ids;
    for (const ContactFigures& contact : DiagnosticsStatistics().Active()) {
        ids.push_back(contact.id);
    }
    // The table keeps a contact whose lift never came; one ended by a lost input is not down.
    for (const TouchContact& contact : AppState.touchContacts) {
        if (contact.id != kFreeContactId && !DiagnosticsContactInterrupted(contact.id)) {
            ids.push_back(contact.id);
        }
    }
    return ids;
}

// Only the cells touched and the dots added or forgotten since the last frame, where the frame
// holds that picture alone; else the whole picture.
void DrawGridFrame(SIZE size, bool readout) {
    ScopedGdiObject<HRGN> area(CreateRectRgn(0, 0, 0, 0));
    if (!frameHoldsGrid || readout || !area ||
        !gridPainter.AddChanges(frameDC, size.cx, size.cy, grid, area.Get())) {
        gridPainter.Draw(frameDC, size.cx, size.cy, grid, nullptr);
        return;
    }
    RECT bounds{};
    if (GetRgnBox(area.Get(), &bounds) == NULLREGION) {
        return;
    }
    SelectClipRgn(frameDC, area.Get());
    gridPainter.Draw(frameDC, size.cx, size.cy, grid, area.Get());
    SelectClipRgn(frameDC, nullptr);
}

} // namespace

GuidedCheck ShownGuidedCheck() {
    return shown;
}

void PressCoverageGridKey(HWND window) {
    ToggleCheck(window, GuidedCheck::CoverageGrid, StartGrid);
}

void PressGhostWatchKey(HWND window) {
    if (shown != GuidedCheck::GhostWatch) {
        watch = GhostWatch(ghostDurationUs);
        watch.Start(WatchClockUs(), IdsDown());
        Show(window, GuidedCheck::GhostWatch);
        return;
    }
    watch.Advance(WatchClockUs());
    if (watch.State() == GhostWatch::Phase::Watching) {
        // The result stays on screen until H again.
        watch.EndEarly(WatchClockUs());
        SyncWatchTimer(window);
        InvalidateRect(window, nullptr, FALSE);
        return;
    }
    Show(window, GuidedCheck::None);
}

void PressAccuracyCheckKey(HWND window) {
    ToggleCheck(window, GuidedCheck::Accuracy, StartAccuracy);
}

void PressLineCheckKey(HWND window) {
    ToggleCheck(window, GuidedCheck::Lines, StartLines);
}

LRESULT PaintGuidedCheck(HWND window) {
    const SIZE size = ClientSize(window);
    ScopedPaint paint(window);
    if (!paint.Get() || size.cx <= 0 || size.cy <= 0 ||
        !PrepareFrame(paint.Get(), size.cx, size.cy)) {
        return 1;
    }
    const bool readout = DiagnosticsReadoutOn();
    switch (shown) {
    case GuidedCheck::CoverageGrid:
        DrawGridFrame(size, readout);
        break;
    case GuidedCheck::GhostWatch: {
        const int64_t now = WatchClockUs();
        watch.Advance(now);
        DrawGhostWatch(frameDC, size.cx, size.cy, watch, now);
        secondsDrawn = watch.SecondsLeft(now);
        break;
    }
    case GuidedCheck::Accuracy:
        DrawAccuracyCheck(frameDC, size.cx, size.cy, accuracy);
        break;
    case GuidedCheck::Lines:
        DrawLineCheck(frameDC, size.cx, size.cy, lines);
        break;
    case GuidedCheck::None:
        return 1;
    }
    if (readout) {
        DrawDiagnosticsReadout(frameDC, size.cx, size.cy);
    }
    frameHoldsGrid = shown == GuidedCheck::CoverageGrid && !readout;
    BitBlt(paint.Get(), 0, 0, size.cx, size.cy, frameDC, 0, 0, SRCCOPY);
    return 1;
}

void GuidedChecksClientResized(HWND window) {
    const SIZE size = ClientSize(window);
    // A minimised window has no size; restored, it comes back to the one it had.
    if (size.cx <= 0 || size.cy <= 0) {
        return;
    }
    if (shown == GuidedCheck::CoverageGrid &&
        (grid.Width() != size.cx || grid.Height() != size.cy)) {
        StartGrid(window);
    } else if (shown == GuidedCheck::Accuracy &&
               (accuracy.Width() != size.cx || accuracy.Height() != size.cy)) {
        StartAccuracy(window);
    } else if (shown == GuidedCheck::Lines &&
               (lines.Width() != size.cx || lines.Height() != size.cy)) {
        StartLines(window);
    }
}

void HandleGuidedChecksTimer(HWND window, UINT_PTR timerId) {
    if (timerId != kGhostWatchTimerId) {
        return;
    }
    const int64_t now = WatchClockUs();
    watch.Advance(now);
    if (shown != GuidedCheck::GhostWatch || watch.State() != GhostWatch::Phase::Watching) {
        SyncWatchTimer(window);
        InvalidateRect(window, nullptr, FALSE);
        return;
    }
    if (watch.SecondsLeft(now) != secondsDrawn) {
        InvalidateRect(window, nullptr, FALSE);
    }
}

const CoverageGrid& CurrentCoverageGrid() {
    return grid;
}

const GhostWatch& CurrentGhostWatch() {
    return watch;
}

const AccuracyCheck& CurrentAccuracyCheck() {
    return accuracy;
}

const LineCheck& CurrentLineCheck() {
    return lines;
}

void SetGhostWatchDurationForTests(int64_t durationUs) {
    ghostDurationUs = durationUs;
}

void ResetGuidedChecksForTests(HWND window) {
    if (shown != GuidedCheck::None) {
        Show(window, GuidedCheck::None);
    }
    grid = CoverageGrid();
    gridRan = false;
    watch = GhostWatch(ghostDurationUs);
    accuracy = AccuracyCheck();
    accuracyRan = false;
    lines = LineCheck();
    linesRan = false;
}
