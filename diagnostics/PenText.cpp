/*
 * Builds the pen's rows of figure text for the on-screen readout and the report, and joins one
 * judged figure into a single string. PenRows opens rows with the local Rows helper and appends
 * figures to the last row opened, each with its text, an optional bar text and an optional
 * verdict. With live set and a latest pen state, it reads from that state and the time nowUs.
 * Otherwise it reads from the ranges and worst figures of the whole session. All wording comes
 * from the TextLookup.
 */
#include "diagnostics/PenText.h"

#include "diagnostics/FigureText.h"
#include "diagnostics/InputLog.h"
#include "diagnostics/TextPattern.h"

namespace {

// Indexes the PenNames list by the enum's position, so PenName's order must match that list.
std::u16string Name(const TextLookup& lookup, PenName name) {
    return ItemOf(lookup, DiagText::PenNames, static_cast<size_t>(name));
}

// "-40…30", the one value, or "-" for a value never reported.
std::u16string RangeText(const std::optional<ValueRange>& range) {
    if (!range) {
        return u"-";
    }
    std::u16string text = FormatInteger(range->low);
    // Equal ends show one number: low 5 and high 5 give "5", while low -40 and high 30 give
    // "-40…30".
    if (range->high != range->low) {
        text += u"\u2026" + FormatInteger(range->high);
    }
    return text;
}

// The PEN_FLAG bits set, by the system's names.
std::u16string ButtonNames(uint32_t penFlags) {
    const std::string names = PenFlagNames(penFlags);
    // Widens each char to one char16_t, which keeps ASCII names as they are.
    return std::u16string(names.begin(), names.end());
}

// Where the pen is and what it does: "#9 at 810, 500 px (81.0, 50.0 mm) pen: in contact, eraser".
std::u16string StateText(const TextLookup& lookup, const PenState& now, bool inRange) {
    // The pen state is dressed as a contact so that ContactText formats its id, position and
    // millimetres the same way as for touch contacts.
    ContactFigures where;
    where.id = now.id;
    where.clientX = now.clientX;
    where.clientY = now.clientY;
    where.positionMm = now.positionMm;
    where.flags = TouchFlag::Pen;
    std::u16string text = ContactText(lookup, where) + u": ";
    // Out of range is checked first, so a pen not in range reads as out of range even when its
    // last state was in contact.
    text += Name(lookup, !inRange        ? PenName::OutOfRange
                         : now.inContact ? PenName::InContact
                                         : PenName::Hovering);
    if (now.penFlags) {
        text += u", " + ButtonNames(now.penFlags);
    }
    return text;
}

struct Rows {
    std::vector<PenRow> rows;
    // Row must come before Add, because Add appends to rows.back().
    void Row() { rows.emplace_back(); }
    void Add(std::u16string text, std::u16string bar = {}, std::optional<Verdict> verdict = {});
    // "in contact: jitter 0.12 mm", judged against the bar of the figure.
    void AddJitter(const TextLookup& lookup, PenName where, std::optional<double> jitterMm,
                   Figure figure, double bar);
};

void Rows::Add(std::u16string text, std::u16string bar, std::optional<Verdict> verdict) {
    rows.back().push_back({std::move(text), std::move(bar), verdict});
}

void Rows::AddJitter(const TextLookup& lookup, PenName where, std::optional<double> jitterMm,
                     Figure figure, double bar) {
    // A missing jitter shows "-", and the empty optional still goes to JudgeAtMost with the bar.
    Add(Name(lookup, where) + u": " +
            PatternOf(lookup, DiagText::Jitter, {jitterMm ? FormatFixed(*jitterMm, 2) : u"-"}),
        BarText(lookup, figure), JudgeAtMost(jitterMm, bar));
}

} // namespace

std::vector<PenRow> PenRows(const PenFigures& pens, bool live, int64_t nowUs,
                            const TextLookup& lookup) {
    Rows out;
    const std::optional<PenState>& now = pens.Latest();
    // With no pen state yet, live falls back to report mode, so now is dereferenced only when it
    // holds a state.
    live = live && now;
    if (live) {
        out.Row();
        out.Add(StateText(lookup, *now, pens.InRangeAt(nowUs)));
    }
    // What it reports now, or the ranges it reported, by the system's names; the pressure in
    // contact in brackets.
    std::u16string values[kPenValues];
    for (size_t v = 0; v < kPenValues; ++v) {
        // Live mode shows "-" for a value the latest state did not report, not a stale number,
        // while report mode shows each value's session range. The pattern below reads slots 0 to 3
        // as pressure, tiltX, tiltY and rotation, so PenValue must keep that order.
        values[v] = !live                                ? RangeText(pens.Range(PenValue(v)))
                    : (now->reported & kPenValueBits[v]) ? FormatInteger(now->values[v])
                                                         : u"-";
    }
    out.Row();
    out.Add(FormatPattern(
        u"pressure %1 (%2), tiltX %3\u00b0, tiltY %4\u00b0, rotation %5\u00b0",
        {values[0], RangeText(pens.PressureInContact()), values[1], values[2], values[3]}));
    // Buttons seen over the session appear only in the report, because live mode already names the
    // current buttons in the state row; the hover line shares this row.
    if (!live && pens.PenFlagsSeen()) {
        out.Add(ButtonNames(pens.PenFlagsSeen()));
    }
    out.Add(Name(lookup, pens.HoverSeen() ? PenName::HoverSeen : PenName::NoHoverSeen));
    if (pens.TipNeverInContact()) {
        out.Row();
        out.Add(Name(lookup, PenName::TipNeverInContact));
    }

    // The latest contact on screen, the worst-judged one in the report.
    std::optional<ContactFigures> rated;
    // The report rates the witness that RateWitness picks from all contacts by JudgePenRate. Live
    // mode rates the latest contact only when it can be judged, so otherwise the row reads as not
    // tested.
    if (!live) {
        rated = RateWitness(pens.List(), 0, JudgePenRate);
    } else if (const ContactFigures* latest = pens.LatestContact();
               latest && JudgePenRate(*latest) != Verdict::NotTested) {
        rated = *latest;
    }
    out.Row();
    out.Add(WitnessRateText(lookup, rated), BarText(lookup, Figure::PenRate),
            rated ? JudgePenRate(*rated) : Verdict::NotTested);

    out.Row();
    out.AddJitter(lookup, PenName::InContact, pens.WorstJitterMm(), Figure::PenJitter,
                  PenBar::kJitterMm);
    out.AddJitter(lookup, PenName::Hovering, pens.WorstHoverJitterMm(), Figure::PenHoverJitter,
                  PenBar::kHoverJitterMm);

    const PressureSweep sweep = pens.Sweep();
    // Slow rise is a share of the kPressureMax + 1 levels (0 to max), and the largest step is a
    // share of kPressureMax. With a max of 99, 50 slow levels show as 50 and a step of 9 shows as
    // 9.1.
    std::u16string sweepText =
        PatternOf(lookup, DiagText::PenSweep,
                  {FormatInteger(sweep.levels),
                   FormatFixed(100.0 * sweep.risenSlowly / (PenBar::kPressureMax + 1), 0),
                   FormatFixed(100.0 * sweep.largestStep / PenBar::kPressureMax, 1)});
    if (sweep.stuckAt) {
        // The PressureStuck wording serves as the pattern, with the stuck level as its one
        // argument.
        sweepText += u"; " + FormatPattern(Name(lookup, PenName::PressureStuck).c_str(),
                                           {FormatInteger(*sweep.stuckAt)});
    }
    out.Row();
    out.Add(std::move(sweepText), BarText(lookup, Figure::PenSweep), JudgeSweep(sweep));
    out.Row();
    // Counts lifts that reached zero pressure against all lifts, judged with no bar text.
    out.Add(PatternOf(lookup, DiagText::PenLiftsAtZero,
                      {FormatInteger(sweep.liftsAtZero), FormatInteger(sweep.lifts)}),
            {}, JudgeLiftsAtZero(sweep));
    if (live) {
        out.Row();
        out.Add(TextOf(lookup, DiagText::PenAdvice));
    }
    return std::move(out.rows);
}

// Each non-empty part after text is added behind a space, so a figure with empty text gives " bar
// verdict", which AddPenRow in the readout relies on.
std::u16string JudgedText(const TextLookup& lookup, const PenFigureText& figure) {
    std::u16string text = figure.text;
    if (!figure.bar.empty()) {
        text += u" " + figure.bar;
    }
    if (figure.verdict) {
        text += u" " + VerdictText(lookup, *figure.verdict);
    }
    return text;
}
