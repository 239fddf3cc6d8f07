/*
 * Builds the session report's text and its UTF-8 file bytes. BuildSessionReport writes a title
 * line, then the system, figures and contacts sections, then each extra section in the order
 * handed in. It writes everything through a Writer that ends lines with "\r\n" and indents items
 * by two spaces. Finished contacts are listed before active ones, and pen contacts come after all
 * fingers. ToUtf8File turns the finished UTF-16 text into UTF-8 behind a byte-order mark.
 */
#include "diagnostics/SessionReport.h"

#include "diagnostics/FigureText.h"
#include "diagnostics/PenText.h"
#include "diagnostics/TextPattern.h"

namespace {

constexpr char16_t kEol[] = u"\r\n";
constexpr char16_t kIndent[] = u"  ";

// Gathers the whole report in one string; Take moves the string out, so it is called once, after
// the last line.
class Writer {
  public:
    explicit Writer(const TextLookup& lookup) : lookup_(lookup) {}
    void Line(const std::u16string& text) { out_ += text + kEol; }
    void Blank() { out_ += kEol; }
    // Every section title starts with a blank line, which separates the sections; a verdict, when
    // given, follows the title after ": ".
    void Title(const std::u16string& title, std::optional<Verdict> verdict = std::nullopt) {
        Blank();
        Line(verdict ? title + u": " + VerdictText(lookup_, *verdict) : title);
    }
    void Item(const std::u16string& text) { Line(kIndent + text); }
    // A figure with its bar and verdict.
    void Judged(const std::u16string& figure, const std::u16string& bar, Verdict verdict) {
        Item(figure + u" " + bar + u" " + VerdictText(lookup_, verdict));
    }
    std::u16string Take() { return std::move(out_); }

  private:
    const TextLookup& lookup_;
    std::u16string out_;
};

// One contact's line: where it was last, then each figure it has with its verdict.
std::u16string ContactLine(const TextLookup& lookup, const ContactFigures& c, double refreshHz) {
    std::u16string line = ContactText(lookup, c);
    const auto add = [&](const std::u16string& figure, const std::u16string& bar, Verdict v) {
        line += u"; " + figure + u" " + bar + u" " + VerdictText(lookup, v);
    };
    // An empty rate text means there is no rate, and then neither its bar nor its verdict is
    // written.
    if (const std::u16string rate = RateText(lookup, c); !rate.empty()) {
        add(rate, BarText(lookup, Figure::Rate, refreshHz), JudgeRate(c, refreshHz));
    }
    if (const std::u16string size = SizeText(lookup, c); !size.empty()) {
        line += u"; " + size;
    }
    // An ended contact is judged by its worst jitter, a live one by its current jitter.
    const std::optional<double> jitter = c.Ended() ? c.worstJitterMm : c.jitterMm;
    if (jitter) {
        add(JitterText(lookup, *jitter), BarText(lookup, Figure::Jitter), JudgeJitter(jitter));
    }
    if (c.stroke) {
        line += u"; " + StrokeText(lookup, *c.stroke);
    }
    // The counts are "1" because the line speaks of this one contact; the session totals are in
    // the figures section.
    if (c.everStuck) {
        line += u"; " + PatternOf(lookup, DiagText::StuckCount, {u"1"});
    }
    // end holds one value, so at most one of the lift-lost, interrupted and canceled notes is
    // written.
    if (c.end == ContactEnd::LiftLost) {
        line += u"; " + PatternOf(lookup, DiagText::LiftsLost, {u"1"});
    }
    if (c.end == ContactEnd::Interrupted) {
        line += u"; " + TextOf(lookup, DiagText::Interrupted);
    }
    if (c.end == ContactEnd::Canceled) {
        line += u"; " + CanceledText(lookup, 1);
    }
    if (c.longestGapFrames) {
        line += u"; " + FrameGapText(lookup, *c.longestGapFrames);
    }
    return line;
}

// A pen's contact: where it was last, its rate against the pen's bar and how it ended.
std::u16string PenLine(const TextLookup& lookup, const ContactFigures& c) {
    std::u16string line = ContactText(lookup, c);
    if (const std::u16string rate = RateText(lookup, c); !rate.empty()) {
        line += u"; " + rate + u" " + BarText(lookup, Figure::PenRate) + u" " +
                VerdictText(lookup, JudgePenRate(c));
    }
    if (c.end == ContactEnd::Canceled) {
        line += u"; " + CanceledText(lookup, 1);
    }
    return line;
}

// The technical names and figures as they stand; the words come from the lookup.
std::u16string PointerDeviceLine(const TextLookup& lookup, const PointerDeviceFacts& d) {
    // The size and origin parts are used only when both display sides are positive; the shorter
    // pattern then has no placeholder for the last four arguments.
    const bool display = d.displayWidth > 0 && d.displayHeight > 0;
    std::u16string line = FormatPattern(
        display ? u"GetPointerDevices: %1 \"%2\", %3, %4 %5 \u00d7 %6 (%7, %8)"
                : u"GetPointerDevices: %1 \"%2\", %3, %4",
        {d.type, d.product,
         PatternOf(lookup, DiagText::DigitizerMaximum, {FormatInteger(d.maxContacts)}),
         d.display.empty() ? u"-" : d.display, FormatInteger(d.displayWidth),
         FormatInteger(d.displayHeight), FormatInteger(d.displayLeft),
         FormatInteger(d.displayTop)});
    // The digitizer's own extent is appended only when both sides are positive, since 0 means it
    // reports none.
    if (d.extentWidthMm > 0 && d.extentHeightMm > 0) {
        line += u"; ";
        line += PatternOf(lookup, DiagText::ScaleDigitizer,
                          {FormatFixed(d.extentWidthMm, 0), FormatFixed(d.extentHeightMm, 0)});
    }
    return line;
}

} // namespace

// Each figure of every row becomes one judged line, row by row, so the section has no verdict of
// its own.
ReportSection PenReportSection(const PenFigures& pens, const TextLookup& lookup) {
    ReportSection section;
    section.title = ItemOf(lookup, DiagText::PenNames, static_cast<size_t>(PenName::Title));
    for (const PenRow& row : PenRows(pens, false, 0, lookup)) {
        for (const PenFigureText& figure : row) {
            section.lines.push_back(JudgedText(lookup, figure));
        }
    }
    return section;
}

std::u16string BuildSessionReport(const std::u16string& when, const SystemFacts& facts,
                                  const TouchStatistics& statistics,
                                  const std::vector<ReportSection>& extraSections,
                                  const TextLookup& lookup) {
    Writer out(lookup);
    out.Line(PatternOf(lookup, DiagText::ReportTitle, {when}));
    // The program line follows the title directly, with no blank line between them.
    out.Line(facts.program);

    out.Title(TextOf(lookup, DiagText::SystemSection));
    out.Item(PatternOf(lookup, DiagText::Windows,
                       {facts.windowsVersion.empty() ? u"-" : facts.windowsVersion}));
    out.Item(PatternOf(lookup, DiagText::Display,
                       {FormatInteger(facts.displayWidth), FormatInteger(facts.displayHeight),
                        facts.refreshHz > 1 ? FormatInteger(facts.refreshHz) : u"-"}));
    out.Item(ScaleText(lookup, facts.scale, facts.displayWidth, facts.displayHeight));
    out.Item(PatternOf(
        lookup, DiagText::Digitizer,
        {DigitizerFlagsText(lookup, facts.digitizerFlags), FormatInteger(facts.maxTouches)}));
    out.Item(SystemTouchSettingsText(lookup, facts.touchSettings));
    // The warning is added only when the gestures take three and four fingers, which explains a
    // low peak below.
    if (GesturesTakeFingers(facts.touchSettings)) {
        out.Item(TextOf(lookup, DiagText::GestureWarning));
    }
    // With no device list (nullopt) or an empty one, no device lines are written.
    if (facts.pointerDevices) {
        for (const PointerDeviceFacts& device : *facts.pointerDevices) {
            out.Item(PointerDeviceLine(lookup, device));
        }
    }
    out.Item(InputSourceText(lookup, facts.input.channel, facts.clock));
    // Frame counts and the longest frame gap belong only to the pointer-frames channel; the gap is
    // appended only when one was seen.
    if (facts.input.channel == InputChannel::PointerFrames) {
        std::u16string frames = FrameCountsText(lookup, facts.input);
        if (const std::optional<FrameGap>& gap = statistics.LongestFrameGap()) {
            frames += u"; " + FrameGapText(lookup, *gap);
        }
        out.Item(frames);
    }
    out.Item(PatternOf(lookup, DiagText::Inputs,
                       {FormatInteger(static_cast<long long>(facts.inputsSeen)),
                        FormatInteger(static_cast<long long>(facts.inputsKept))}));
    // The line appears only when some inputs were not measured, and then it also gives the bad
    // inputs among them.
    if (const int64_t missed = statistics.NotMeasuredInputs(); missed > 0) {
        out.Item(PatternOf(lookup, DiagText::NotMeasured,
                           {FormatInteger(missed), FormatInteger(statistics.BadInputs())}));
    }

    // Finished and active contacts are copied into one list, finished first, so that the rate
    // witness and the contact lines cover both.
    std::vector<ContactFigures> contacts(statistics.Finished().begin(),
                                         statistics.Finished().end());
    for (const ContactFigures& c : statistics.Active()) {
        contacts.push_back(c);
    }
    const double refresh = facts.refreshHz;
    const std::u16string contactsBar = BarText(lookup, Figure::Contacts);

    out.Title(TextOf(lookup, DiagText::FiguresSection));
    // The peak is judged together with the touch settings: with the gestures on, a Fail becomes
    // NotTested.
    out.Judged(PatternOf(lookup, DiagText::Peak, {FormatInteger(statistics.PeakContacts())}),
               contactsBar, JudgePeakContacts(statistics.PeakContacts(), facts.touchSettings));
    // The digitizer's stated maximum is held to the same contacts bar as the peak.
    out.Judged(PatternOf(lookup, DiagText::DigitizerMaximum, {FormatInteger(facts.maxTouches)}),
               contactsBar, JudgeContactCount(facts.maxTouches));
    out.Item(
        PatternOf(lookup, DiagText::BeyondTen, {FormatInteger(statistics.BeyondTableCount())}));
    out.Item(PatternOf(lookup, DiagText::PalmContacts, {FormatInteger(statistics.PalmCount())}));
    if (const int64_t lost = statistics.EndedCount(ContactEnd::LiftLost); lost > 0) {
        out.Item(PatternOf(lookup, DiagText::LiftsLost, {FormatInteger(lost)}));
    }
    // Only the pointer channel hears of cancels: WM_TOUCH's contacts just stop.
    if (const int64_t canceled = statistics.EndedCount(ContactEnd::Canceled);
        canceled > 0 || facts.input.channel == InputChannel::PointerFrames) {
        // On the pointer channel a count of 0 is still written, since there it is a measured zero.
        out.Item(CanceledText(lookup, canceled));
    }
    // Every contact must keep the rate: one that does not fails the session.
    const std::optional<ContactFigures> witness = RateWitness(contacts, refresh);
    // With no witness, no contact had a rate figure, and the rate is NotTested.
    out.Judged(WitnessRateText(lookup, witness), BarText(lookup, Figure::Rate, refresh),
               witness ? JudgeRate(*witness, refresh) : Verdict::NotTested);
    const std::optional<double> jitter = statistics.WorstJitterMm();
    // A missing jitter is shown as "-", and JudgeJitter receives nullopt.
    out.Judged(jitter ? JitterText(lookup, *jitter) : PatternOf(lookup, DiagText::Jitter, {u"-"}),
               BarText(lookup, Figure::Jitter), JudgeJitter(jitter));
    const std::optional<Separation> closest = statistics.ClosestSeen();
    // As with jitter, a session with no separation seen shows "-" and passes nullopt to the judge.
    out.Judged(closest ? SeparationText(lookup, *closest)
                       : PatternOf(lookup, DiagText::ClosestCentres, {u"-"}),
               BarText(lookup, Figure::Separation), JudgeSeparation(closest));
    out.Judged(PatternOf(lookup, DiagText::StuckCount, {FormatInteger(statistics.StuckCount())}),
               BarText(lookup, Figure::Stuck), JudgeStuck(statistics.StuckCount()));

    out.Title(TextOf(lookup, DiagText::ContactsSection));
    // One line per finger contact, then one per pen contact, all under the same title.
    for (const ContactFigures& c : contacts) {
        out.Item(ContactLine(lookup, c, refresh));
    }
    for (const ContactFigures& c : facts.penContacts) {
        out.Item(PenLine(lookup, c));
    }

    // Extra sections follow the built-in ones in the order given, each with its optional verdict
    // after its title.
    for (const ReportSection& section : extraSections) {
        out.Title(section.title, section.verdict);
        for (const std::u16string& line : section.lines) {
            out.Item(line);
        }
    }
    return out.Take();
}

std::string ToUtf8File(const std::u16string& text) {
    // The three bytes are the UTF-8 byte-order mark; reserve counts one byte per unit plus the
    // mark, which is exact for ASCII and grows for wider characters.
    std::string out = "\xEF\xBB\xBF";
    out.reserve(text.size() + 3);
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate followed by a low one forms one code point, and ++i skips the low unit.
        // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate
        }
        // The number of bytes follows the code point's range. For example, U+00D7 (the × in the
        // device line) is below 0x800 and gives 0xC3 0x97.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Surrogate pairs reach at most 0x10FFFF, so four bytes are always enough here.
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
