/*
 * Lays out the on-screen readout in client pixels from the touch statistics and the context.
 * Header lines stack down from the top-left margin, the pen's block follows once a pen was seen,
 * and then lines sit beside each active contact's circle. Every line is a list of segments:
 * AddFigure puts separators between figures and, for a failing figure, adds its bar in red. The
 * header is copied into lines before the pen and contact lines are added, so header keeps only the
 * session lines. PenMarkAt gives the pen's cross-hair, sized by pressure.
 */
#include "diagnostics/Readout.h"

#include <algorithm>

#include "diagnostics/FigureText.h"
#include "diagnostics/PenText.h"
#include "diagnostics/TextPattern.h"

namespace {

constexpr char16_t kSeparator[] = u"   ";

// A separator goes before every figure but the first, and a bar shows only beside a bad figure.
void AddFigure(ReadoutLine& line, std::u16string text, bool bad, const std::u16string& bar) {
    if (!line.segments.empty()) {
        line.segments.push_back({kSeparator, false});
    }
    line.segments.push_back({std::move(text), bad});
    if (bad && !bar.empty()) {
        line.segments.push_back({u" " + bar, true});
    }
}

// A row of the pen's figures: each judged one with its bar and verdict, red when it fails.
void AddPenRow(ReadoutLine& line, const PenRow& row, const TextLookup& lookup) {
    for (const PenFigureText& figure : row) {
        // Only Fail is red; a pass or a not-tested verdict is not.
        const bool bad = figure.verdict == Verdict::Fail;
        if (!line.segments.empty()) {
            line.segments.push_back({kSeparator, false});
        }
        line.segments.push_back({figure.text, bad});
        // Clearing the text makes JudgedText return only " bar verdict" with a leading space, so
        // the judgement becomes its own segment, coloured like the text, and it is skipped when
        // there is neither bar nor verdict.
        PenFigureText judged = figure;
        judged.text.clear();
        if (const std::u16string rest = JudgedText(lookup, judged); !rest.empty()) {
            line.segments.push_back({rest, bad});
        }
    }
}

} // namespace

std::optional<Readout::PenMark> PenMarkAt(const PenFigures& pens, int64_t nowUs) {
    if (!pens.InRangeAt(nowUs)) {
        return std::nullopt;
    }
    // Relies on a pen in range having a latest state.
    const PenState& now = *pens.Latest();
    // The level is 0 while hovering, the reported pressure clamped to 0..max while in contact, or
    // half of max when no pressure is reported.
    const int level = !now.inContact ? 0
                      : now.Reported(PenValue::Pressure)
                          ? std::clamp(now.Value(PenValue::Pressure), 0, PenBar::kPressureMax)
                          : PenBar::kPressureMax / 2;
    // Integer scaling of the arm: level 0 gives 12 px, full pressure gives 40, and half gives 12 +
    // 28 / 2 = 26.
    return Readout::PenMark{
        static_cast<int>(now.clientX), static_cast<int>(now.clientY), now.inContact,
        kPenMarkArm + (kPenMarkMaxArm - kPenMarkArm) * level / PenBar::kPressureMax};
}

std::u16string ReadoutLine::Text() const {
    std::u16string text;
    for (const ReadoutSegment& s : segments) {
        text += s.text;
    }
    return text;
}

bool ReadoutLine::AnyBad() const {
    for (const ReadoutSegment& s : segments) {
        if (s.bad) {
            return true;
        }
    }
    return false;
}

Readout BuildReadout(const TouchStatistics& statistics, const ReadoutContext& context,
                     const TextLookup& lookup) {
    Readout readout;
    const int lh = context.lineHeight;
    int y = kReadoutMargin;
    // Each call stamps the current y and moves down one line height, so the order of the next
    // calls is the order on screen.
    const auto next = [&] {
        ReadoutLine line;
        line.x = kReadoutMargin;
        line.y = y;
        y += lh;
        return line;
    };
    const std::u16string contactsBar = BarText(lookup, Figure::Contacts);

    ReadoutLine header = next();
    AddFigure(
        header,
        PatternOf(lookup, DiagText::ActiveContacts, {FormatInteger(statistics.FingersDown())}),
        false, {});
    AddFigure(header, PatternOf(lookup, DiagText::Peak, {FormatInteger(statistics.PeakContacts())}),
              JudgePeakContacts(statistics.PeakContacts(), context.system) == Verdict::Fail,
              contactsBar);
    // Red on anything but Pass, unlike the peak, which is red only on Fail.
    AddFigure(header,
              PatternOf(lookup, DiagText::DigitizerMaximum, {FormatInteger(context.maxTouches)}),
              JudgeContactCount(context.maxTouches) != Verdict::Pass, contactsBar);
    AddFigure(
        header,
        PatternOf(lookup, DiagText::BeyondTen, {FormatInteger(statistics.BeyondTableCount())}),
        false, {});
    // These counts appear only when they are not zero.
    if (statistics.PalmCount() > 0) {
        AddFigure(
            header,
            PatternOf(lookup, DiagText::PalmContacts, {FormatInteger(statistics.PalmCount())}),
            false, {});
    }
    if (const int64_t lost = statistics.EndedCount(ContactEnd::LiftLost); lost > 0) {
        AddFigure(header, PatternOf(lookup, DiagText::LiftsLost, {FormatInteger(lost)}), false, {});
    }
    if (const int64_t canceled = statistics.EndedCount(ContactEnd::Canceled); canceled > 0) {
        AddFigure(header, CanceledText(lookup, canceled), false, {});
    }
    readout.header.push_back(std::move(header));

    // Where the system is about to take the touches, before any figure of them is read.
    if (GestureWarningDue(statistics.ActiveCount(), context.system)) {
        ReadoutLine warning = next();
        AddFigure(warning, TextOf(lookup, DiagText::GestureWarning), true, {});
        readout.header.push_back(std::move(warning));
    }

    ReadoutLine scale = next();
    AddFigure(scale,
              ScaleText(lookup, statistics.Scale(), context.displayWidth, context.displayHeight),
              false, {});
    readout.header.push_back(std::move(scale));

    // Which channel the figures come from, and whether their times are approximate.
    ReadoutLine source = next();
    AddFigure(source, InputSourceText(lookup, context.input.channel, context.clock), false, {});
    readout.header.push_back(std::move(source));
    if (context.input.channel == InputChannel::PointerFrames) {
        ReadoutLine frames = next();
        AddFigure(frames, FrameCountsText(lookup, context.input), false, {});
        if (const std::optional<FrameGap>& gap = statistics.LongestFrameGap()) {
            AddFigure(frames, FrameGapText(lookup, *gap), false, {});
        }
        readout.header.push_back(std::move(frames));
    }
    if (const int64_t missed = statistics.NotMeasuredInputs(); missed > 0) {
        ReadoutLine line = next();
        AddFigure(line,
                  PatternOf(lookup, DiagText::NotMeasured,
                            {FormatInteger(missed), FormatInteger(statistics.BadInputs())}),
                  false, {});
        readout.header.push_back(std::move(line));
    }
    // The last stroke's straightness is information: the line check (S) judges linearity.
    if (const std::optional<ContactFigures>& stroke = statistics.LastStroke();
        stroke && stroke->stroke) {
        ReadoutLine line = next();
        AddFigure(line, StrokeText(lookup, *stroke->stroke), false, {});
        readout.header.push_back(std::move(line));
    }
    if (const std::optional<Separation> closest = statistics.ClosestNow()) {
        ReadoutLine line = next();
        AddFigure(line, SeparationText(lookup, *closest), false, {});
        readout.header.push_back(std::move(line));
    }
    ReadoutLine keys = next();
    AddFigure(keys, TextOf(lookup, DiagText::ReadoutKeys), false, {});
    readout.header.push_back(std::move(keys));
    // The copy is taken here, so the lines added later are in lines only.
    readout.lines = readout.header;

    // A pen's block, once a pen was seen, below the session's lines.
    if (context.pens && context.pens->Latest()) {
        for (const PenRow& row : PenRows(*context.pens, true, context.nowUs, lookup)) {
            ReadoutLine line = next();
            AddPenRow(line, row, lookup);
            readout.lines.push_back(std::move(line));
        }
        readout.penMark = PenMarkAt(*context.pens, context.nowUs);
    }

    for (const ContactFigures& contact : statistics.Active()) {
        const int cx = static_cast<int>(contact.clientX);
        const int cy = static_cast<int>(contact.clientY);
        // With a width of 1920, a contact at x 1600 lies past 1500, so its lines end,
        // right-aligned, at 1600 - 68 = 1532.
        const bool flip = cx > context.width - kReadoutFlipWidth;
        const int beside = context.contactRadius + kReadoutGap;
        // A contact's lines start level with the top of its circle and step down by the line
        // height.
        int ly = cy - context.contactRadius;
        const auto line = [&] {
            ReadoutLine l;
            l.alignRight = flip;
            l.x = flip ? cx - beside : cx + beside;
            l.y = ly;
            ly += lh;
            return l;
        };
        ReadoutLine first = line();
        AddFigure(first, ContactText(lookup, contact), false, {});
        readout.lines.push_back(std::move(first));
        if (const std::u16string rate = RateText(lookup, contact); !rate.empty()) {
            ReadoutLine l = line();
            // The rate's bar depends on the refresh rate.
            AddFigure(l, rate, JudgeRate(contact, context.refreshHz) == Verdict::Fail,
                      BarText(lookup, Figure::Rate, context.refreshHz));
            readout.lines.push_back(std::move(l));
        }
        if (const std::u16string size = SizeText(lookup, contact); !size.empty()) {
            ReadoutLine l = line();
            AddFigure(l, size, false, {});
            readout.lines.push_back(std::move(l));
        }
        if (contact.jitterMm) {
            ReadoutLine l = line();
            AddFigure(l, JitterText(lookup, *contact.jitterMm),
                      JudgeJitter(contact.jitterMm) == Verdict::Fail,
                      BarText(lookup, Figure::Jitter));
            readout.lines.push_back(std::move(l));
        }
        if (contact.stuck) {
            ReadoutLine l = line();
            // Shows whole seconds since the contact was last heard from and records its position
            // so its outline can be drawn.
            AddFigure(l,
                      PatternOf(lookup, DiagText::Stuck,
                                {FormatSeconds(context.nowUs - contact.lastUs, 0)}),
                      true, {});
            readout.lines.push_back(std::move(l));
            readout.stuck.push_back({cx, cy});
        }
    }
    return readout;
}
