#pragma once
// The Win32 side of the touch diagnostics: feeds the portable statistics from the pointer
// channel's frames, or from WM_TOUCH where there are none, draws the readout into the touch
// picture, gathers what the system says about itself and writes the session report.
// Everything runs on the window's thread.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/PhysicalScale.h"
#include "diagnostics/Readout.h"
#include "diagnostics/ScreenFrame.h"
#include "diagnostics/SessionReport.h"
#include "diagnostics/TouchStatistics.h"
#include "touch/win32/PointerInput.h"
#include "touch/win32/TouchPaint.h"

using TouchSampleListener = std::function<void(const TouchSample&)>;

// Hands the inputs of one WM_TOUCH message to the diagnostics, before the contact table sees
// them, so that contacts beyond the table's ten slots are measured too.
void DiagnosticsFeedTouchInputs(HWND window, const TOUCHINPUT* inputs, UINT count);

// Hands the frames of one pointer message to the diagnostics: each frame is measured once,
// oldest first, however many messages bring it. From the first of them on, the pointer channel
// feeds the figures for the rest of the session and WM_TOUCH no longer does. Pen frames are
// kept apart from the touch figures. A lost capture ends its contact as canceled.
void DiagnosticsFeedPointerMessage(HWND window, const PointerMessage& message);
// True once the pointer channel feeds the figures: WM_TOUCH is then not to be fed.
bool DiagnosticsPointerChannelFeeds();
// A pen's inputs, in order: never the touch figures', kept for the pen's own measures.
void AddDiagnosticsPenListener(TouchSampleListener listener);

// The readout: off at start, not stored. While it is on the window shows the touch picture
// with the readout, also without contacts, and a timer repaints it so stuck contacts show.
bool DiagnosticsReadoutOn();
void ToggleDiagnosticsReadout(HWND window);
inline constexpr UINT_PTR kDiagnosticsTimerId = 0x5146;
inline constexpr UINT kDiagnosticsTimerMs = 500;
// One-shot: shows the moves the readout has not shown yet once their refresh interval passed.
inline constexpr UINT_PTR kReadoutCatchUpTimerId = 0x5149;
void HandleDiagnosticsTimer(HWND window, UINT_PTR timerId);

// The readout over a composed touch frame of this size, kept so that a frame changes only
// where the readout did. A frame composed afresh gets all of it (area nullptr). Else the changes
// are added to the area to compose again (all of the readout drawn last when it is now off),
// and after that area is composed the readout is drawn there, clipped to it by the caller.
void AddDiagnosticsReadoutChanges(HDC dc, int width, int height, HRGN area);
void DrawDiagnosticsReadout(HDC dc, int width, int height, HRGN area = nullptr);
// The readout as the touch picture's overlay: the window's owner hands it to the touch frame.
extern const TouchFrameOverlay DiagnosticsReadoutOverlay;
// The readout's lines built now; what is drawn is at most 100 ms older where only time moved.
Readout CurrentDiagnosticsReadout(int width, int height);

// Writes the report, the CSV of inputs and the files of the report sources, and opens the
// report. They share a name none of whose files exists yet ("Quillfern report <date> <time>",
// then " (2)", " (3)", ...); each file is created new, never over an existing one, the text
// first, and when one can't be written those already written are removed and a message box
// says so. Returns the report's path, or nothing on failure.
std::optional<std::wstring> WriteDiagnosticsReport(HWND window);

// A file a report source puts beside the report: named as the report with this suffix.
struct ReportFile {
    std::wstring suffix; // " grid.png"
    std::string bytes;
};
struct ReportPart {
    std::vector<ReportSection> sections;
    std::vector<ReportFile> files;
};
// Later checks add report sections and files of their own. Each source is asked when a report
// is made, with the file name the report's files share (no folder, no suffix); fileSuffixes
// are those of every file it may add, so that the name is chosen free of them too.
using ReportSectionSource = std::function<ReportPart(const std::wstring& reportName)>;
void AddDiagnosticsReportSource(ReportSectionSource source,
                                std::vector<std::wstring> fileSuffixes = {});

// Later checks see every touch input the diagnostics are fed, in order, after the statistics
// did. Reports of contacts already ended by a lost input are not passed on; a contact canceled
// by a lost capture is passed on as an up flagged canceled.
void AddDiagnosticsSampleListener(TouchSampleListener listener);

// The window lost the input (it was deactivated, or its mode cancelled): contacts down may never
// report their lifts, so each ends in the figures as interrupted, and what still comes of them
// is ignored until their ids come down anew. The listeners hear of it after the statistics.
void DiagnosticsInputLost(HWND window);
using InputLostListener = std::function<void()>;
void AddDiagnosticsInputLostListener(InputLostListener listener);
// A contact ended by a lost input, or canceled by a lost capture, whose id has not come down
// anew since.
bool DiagnosticsContactInterrupted(uint32_t id);

const TouchStatistics& DiagnosticsStatistics();
PhysicalScale DiagnosticsScale();
// The scale, measured for the window's monitor first when no input has been measured yet.
PhysicalScale MeasureDiagnosticsScale(HWND window);
// Where the window's client area stands on its monitor, for the edge bands of the checks.
ScreenFrame DiagnosticsScreenFrame(HWND window);
SystemFacts GatherSystemFacts(HWND window);

// For test programs and benchmarks: a fixed scale in place of the monitor's (an unknown one
// measures again), the report's folder in place of Documents\Quillfern, what opens the report
// in place of the shell, and a fresh session.
void SetDiagnosticsScale(std::optional<PhysicalScale> scale);
void SetDiagnosticsReportFolder(std::optional<std::wstring> folder);
void SetDiagnosticsReportOpener(std::function<void(const std::wstring& path)> opener);
// For test programs: the local time reports are named and dated by (nothing: the clock's), and
// what runs after each file of a report was written, before the next is created.
void SetDiagnosticsReportTime(std::optional<SYSTEMTIME> time);
void SetDiagnosticsReportFileWritten(std::function<void(const std::wstring& path)> written);
void ResetDiagnostics();
// The monitor's rectangle is asked for again at the next input.
void DiagnosticsDisplayChanged();
// Wall time in microseconds: when inputs arrive, and what the ghost watch counts down on.
int64_t DiagnosticsArrivalUs();
// For test programs: microseconds of a clock of their own in place of QueryPerformanceCounter
// (nullptr: the counter again), for inputs' arrival times, the readout's age and the watch.
void SetDiagnosticsClock(std::function<int64_t()> arrivalUs);
