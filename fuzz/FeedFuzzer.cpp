// Arbitrary bytes as a stream of touch inputs through the session clock into every measure of
// the diagnostics, from WM_TOUCH or from pointer frames (cancels, pens, frame ids that repeat,
// run back or wrap): nothing may crash, read out of bounds or do undefined arithmetic, the
// session's time may not run back, and every text built from the figures must come out.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "diagnostics/AccuracyCheck.h"
#include "diagnostics/CoverageGrid.h"
#include "diagnostics/GhostWatch.h"
#include "diagnostics/InputLog.h"
#include "diagnostics/LineCheck.h"
#include "diagnostics/PenFigures.h"
#include "diagnostics/PointerFrames.h"
#include "diagnostics/Readout.h"
#include "diagnostics/SampleClock.h"
#include "diagnostics/SessionReport.h"
#include "diagnostics/TouchStatistics.h"
#include "diagnostics/tests/CheckTestTexts.h"
#include "diagnostics/tests/DiagnosticsTestSupport.h"

namespace {

class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Left() const { return size_; }
    template <typename T> T Take() {
        T value{};
        const size_t n = size_ < sizeof(T) ? size_ : sizeof(T);
        std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }

  private:
    const uint8_t* data_;
    size_t size_;
};

// A coordinate: mostly on a 4K screen, sometimes any double at all (NaN, infinities, 1e308).
double Coordinate(Bytes& in, uint8_t mode) {
    if (mode & 0x80) {
        return in.Take<double>();
    }
    return in.Take<uint16_t>() % 4200 - 100 + (mode & 3) * 0.25;
}

constexpr size_t kMaxInputs = 3000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    const uint8_t setup = in.Take<uint8_t>();
    const PhysicalScale scales[] = {PhysicalScale{}, ScaleFromDpi(254, 254), ScaleFromDpi(10, 10),
                                    ScaleFromSize(344, 194, 1920, 1080)};
    const PhysicalScale scale = scales[setup & 3];
    const int width = 1 + in.Take<uint16_t>() % 4000;
    const int height = 1 + in.Take<uint16_t>() % 3000;
    const ScreenFrame frame{static_cast<double>(in.Take<int8_t>()),
                            static_cast<double>(in.Take<int8_t>()), 3840, 2160};

    TouchStatistics statistics;
    statistics.SetScale(scale);
    statistics.SetScreenSize(3840, 2160);
    SampleClock clock;
    InputLog log(256);
    AccuracyCheck accuracy(width, height, scale, frame);
    CoverageGrid grid(width, height, scale, frame);
    LineCheck lines(width, height, scale, frame);
    GhostWatch watch(5'000'000);
    watch.Start(0, {1, 2});
    PointerFrameLedger frames;
    PenFigures pens;
    pens.SetScale(scale);

    bool onPointer = false;
    int64_t arrival = 0;
    int64_t lastStamp = std::numeric_limits<int64_t>::min();
    for (size_t i = 0; i < kMaxInputs && in.Left() >= 8; ++i) {
        const uint8_t kind = in.Take<uint8_t>();
        arrival += in.Take<uint16_t>() * ((kind & 0x40) ? 100 : 1);
        // Times near the first, behind it, wrapped, or broken, as the bytes say.
        const uint32_t inputMs = in.Take<uint32_t>();
        const uint8_t pointer = in.Take<uint8_t>();
        TouchSample sample;
        if (pointer & 0x80) {
            // A pointer frame: the time in microseconds of a counter, the frame id from the
            // bytes, which may repeat or run back; one frame a message.
            if (!onPointer) {
                clock.Rebase(arrival);
                onPointer = true;
            }
            sample.channel = InputChannel::PointerFrames;
            sample.timeUs = clock.Stamp(PerformanceCountUs(inputMs * 1000ull + pointer, 10'000'000),
                                        0, arrival);
            frames.BeginMessage(pointer & 1);
            sample.framed = frames.TakeFrame(inputMs >> 8);
            frames.EndMessage();
            sample.frameId = inputMs >> 8;
            sample.pointerFlags = inputMs;
            sample.pen = (pointer & 0x20) != 0;
            // A pen's values, any the bytes give, reported or not as they say.
            sample.reported = pointer >> 1;
            sample.pressure = inputMs >> 16;
            sample.tiltX = static_cast<int8_t>(inputMs >> 8);
            sample.tiltY = static_cast<int8_t>(inputMs);
            sample.rotation = inputMs >> 20;
            sample.penFlags = kind >> 5;
        } else {
            sample.timeUs = clock.StampTouchInput(inputMs, arrival);
        }
        sample.timeResolutionUs = clock.ResolutionUs();
        if (sample.timeUs < lastStamp) {
            std::abort();
        }
        lastStamp = sample.timeUs;
        sample.id = kind & 7;
        const uint32_t flags[] = {TouchFlag::Down | TouchFlag::InRange, TouchFlag::Move,
                                  TouchFlag::Move | TouchFlag::InRange, TouchFlag::Up};
        sample.flags = flags[(kind >> 3) & 3];
        if (sample.channel == InputChannel::PointerFrames) {
            sample.flags = TouchFlagsOfPointer(sample.pointerFlags, sample.pen, pointer & 2);
        }
        sample.screenX = Coordinate(in, kind);
        sample.screenY = Coordinate(in, kind);
        sample.clientX = sample.screenX - frame.originX;
        sample.clientY = sample.screenY - frame.originY;
        if (kind & 0x20) {
            sample.widthPx = Coordinate(in, kind);
            sample.heightPx = Coordinate(in, kind);
        }
        log.Add(sample);
        if (sample.pen) {
            pens.Add(sample);
            accuracy.Feed(sample);
            continue;
        }
        statistics.Add(sample);
        accuracy.Feed(sample);
        grid.Feed(sample);
        lines.Feed(sample);
        watch.Feed(sample);
    }
    statistics.Tick(clock.Now(arrival + 3'000'000));

    ReadoutContext context;
    context.width = width;
    context.height = height;
    context.refreshHz = (setup >> 2) * 5;
    context.nowUs = clock.Now(arrival);
    context.clock = clock.Facts();
    context.input = {(setup & 0x40) ? InputChannel::PointerFrames : InputChannel::WmTouch,
                     frames.Counts(), pens.ContactCount()};
    context.pens = &pens;
    const Readout readout = BuildReadout(statistics, context, diagtest::English());
    SystemFacts facts;
    facts.clock = clock.Facts();
    facts.input = context.input;
    facts.penContacts = pens.List();
    facts.refreshHz = (setup >> 2) * 5;
    const CheckSection checks[] = {AccuracyReport(accuracy, CheckTestText),
                                   LineReport(lines, CheckTestText),
                                   GhostReport(watch, CheckTestText)};
    std::vector<ReportSection> sections = {PenReportSection(pens, diagtest::English())};
    for (const CheckSection& check : checks) {
        sections.push_back({check.title, check.lines, check.verdict});
    }
    const std::u16string report =
        BuildSessionReport(u"now", facts, statistics, sections, diagtest::English());
    // The grid's report lists every untouched cell; its shape and count are enough here.
    if (grid.CellCount() > CoverageGrid::kMaxCells || grid.CellsLeft() > grid.CellCount()) {
        std::abort();
    }
    const std::string csv = log.Csv();
    if (report.empty() || csv.empty() || readout.header.empty() || checks[1].title.empty() ||
        sections[0].lines.empty() || (readout.penMark && !pens.Latest())) {
        std::abort();
    }
    return 0;
}
