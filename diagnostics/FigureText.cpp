/*
 * Builds the lines of text for the touch and pen figures. Each function takes the TextLookup
 * first, fetches its pattern by DiagText id and fills it with numbers formatted to a fixed number
 * of decimals. Bars come from the Bar and PenBar constants and are wrapped in the shared BarOf
 * pattern, and the millimetre unit falls back to plain text when the lookup lacks it. The
 * functions share no state.
 */
#include "diagnostics/FigureText.h"

#include "diagnostics/TextPattern.h"

namespace {

// Each byte becomes the char16_t of the same value, so ASCII names carry over unchanged.
std::u16string Widen(const char* text) {
    std::u16string out;
    for (const char* p = text; *p; ++p) {
        out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    }
    return out;
}

// " mm" as the language writes it; lookups without the unit (tests) keep "mm".
std::u16string Mm(const TextLookup& lookup) {
    // A lookup without the unit, or with it empty, still gives a readable " mm".
    const std::u16string unit = TextOf(lookup, DiagText::MillimetreUnit);
    return u" " + (unit.empty() ? std::u16string(u"mm") : unit);
}

} // namespace

std::u16string BarText(const TextLookup& lookup, Figure figure, double refreshHz) {
    std::u16string bar;
    // Each case writes only the bar itself, which BarOf then wraps. E.g. the pen sweep's 0.05 *
    // 100 gives "≤ 5 %".
    switch (figure) {
    case Figure::Contacts:
        bar = u"\u2265 " + FormatInteger(Bar::kMinContacts);
        break;
    case Figure::Rate:
        // The floor follows the display through RateFloorHz of refreshHz, while the ceiling is the
        // fixed kMaxRateHz.
        bar = u"\u2265 " + FormatFixed(RateFloorHz(refreshHz), 0) + u" Hz, \u2264 " +
              FormatFixed(Bar::kMaxRateHz, 0) + u" Hz";
        break;
    case Figure::Jitter:
        bar = u"\u2264 " + FormatFixed(Bar::kMaxJitterMm, 1) + Mm(lookup);
        break;
    case Figure::Straightness:
        // The linearity bar holds two limits and the band width, so it uses a pattern of its own,
        // filled with 1, 2 and 3.5.
        bar = PatternOf(lookup, DiagText::LinearityBar,
                        {FormatFixed(Bar::kLinearityMm, 0), FormatFixed(Bar::kLinearityEdgeMm, 0),
                         FormatFixed(Bar::kEdgeBandMm, 1)});
        break;
    case Figure::Separation:
        bar = u"\u2264 " + FormatFixed(Bar::kSeparationMm, 0) + Mm(lookup);
        break;
    case Figure::Stuck:
        bar = u"0";
        break;
    case Figure::PenRate:
        bar = u"\u2265 " + FormatFixed(PenBar::kMinRateHz, 0) + u" Hz";
        break;
    case Figure::PenJitter:
    case Figure::PenHoverJitter:
        bar = u"\u2264 " +
              FormatFixed(figure == Figure::PenJitter ? PenBar::kJitterMm : PenBar::kHoverJitterMm,
                          1) +
              Mm(lookup);
        break;
    case Figure::PenSweep:
        bar = u"\u2264 " + FormatFixed(PenBar::kPressureStepShare * 100, 0) + u" %";
        break;
    }
    return PatternOf(lookup, DiagText::BarOf, {bar});
}

std::u16string VerdictText(const TextLookup& lookup, Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass:
        return TextOf(lookup, DiagText::Pass);
    case Verdict::Fail:
        return TextOf(lookup, DiagText::Fail);
    // Any verdict other than Pass and Fail reads as not tested.
    default:
        return TextOf(lookup, DiagText::NotTested);
    }
}

std::u16string FlagsText(const TextLookup& lookup, uint32_t flags) {
    std::u16string out;
    const struct {
        uint32_t bit;
        int32_t id;
    } names[] = {{TouchFlag::Primary, DiagText::Primary},
                 {TouchFlag::Palm, DiagText::Palm},
                 {TouchFlag::Pen, DiagText::Pen}};
    // Names follow the table's order, not the bit order, and are joined by single spaces. Other
    // bits are ignored, and flags with none of these bits give an empty string.
    for (const auto& name : names) {
        if (flags & name.bit) {
            out += (out.empty() ? u"" : u" ") + TextOf(lookup, name.id);
        }
    }
    return out;
}

std::u16string ContactText(const TextLookup& lookup, const ContactFigures& contact) {
    std::u16string out = PatternOf(lookup, DiagText::ContactAt,
                                   {FormatInteger(contact.id), FormatFixed(contact.clientX, 0),
                                    FormatFixed(contact.clientY, 0)});
    // Millimetres follow the pixels only when the contact has a physical position.
    if (contact.positionMm) {
        out += u" (" + FormatFixed(contact.positionMm->x, 1) + u", " +
               FormatFixed(contact.positionMm->y, 1) + Mm(lookup) + u")";
    }
    // A palm stays one after inputs that no longer say so (its lift, say).
    const std::u16string flags =
        FlagsText(lookup, contact.flags | (contact.palm ? TouchFlag::Palm : 0u));
    if (!flags.empty()) {
        out += u" " + flags;
    }
    return out;
}

std::u16string RateText(const TextLookup& lookup, const ContactFigures& contact) {
    const std::optional<double> mean = contact.MeanRateHz();
    const std::optional<double> worst = contact.WorstRateHz();
    // There is no rate line until both rates exist and at least kMinReportsForRate report times
    // were seen; until then the result is an empty string.
    if (!mean || !worst || contact.reportTimes < kMinReportsForRate) {
        return {};
    }
    return PatternOf(lookup, DiagText::Rate, {FormatFixed(*mean, 1), FormatFixed(*worst, 1)});
}

std::u16string WitnessRateText(const TextLookup& lookup,
                               const std::optional<ContactFigures>& witness) {
    // Without a witness contact, the rate pattern still shows, with dashes in place of both
    // numbers.
    if (!witness) {
        return PatternOf(lookup, DiagText::Rate, {u"-", u"-"});
    }
    // Appended piece by piece: GCC 12 warns falsely on u"#" + a temporary.
    std::u16string text(u"#");
    text += FormatInteger(witness->id);
    text += u": ";
    // RateText may be empty here, which leaves just "#id: ".
    text += RateText(lookup, *witness);
    return text;
}

std::u16string SizeText(const TextLookup& lookup, const ContactFigures& contact) {
    if (!contact.sizeMm) {
        return {};
    }
    return PatternOf(lookup, DiagText::Size,
                     {FormatFixed(contact.sizeMm->x, 1), FormatFixed(contact.sizeMm->y, 1)});
}

std::u16string JitterText(const TextLookup& lookup, double jitterMm) {
    return PatternOf(lookup, DiagText::Jitter, {FormatFixed(jitterMm, 2)});
}

// The largest deviation is shown to two decimals and the stroke length to whole millimetres.
std::u16string StrokeText(const TextLookup& lookup, const StrokeMeasure& stroke) {
    return PatternOf(lookup, DiagText::Straightness,
                     {FormatFixed(stroke.maxMm, 2), FormatFixed(stroke.lengthMm, 0)});
}

std::u16string SeparationText(const TextLookup& lookup, const Separation& separation) {
    std::u16string text =
        PatternOf(lookup, DiagText::ClosestCentres, {FormatFixed(separation.mm, 1)});
    // The edge-to-edge distance is added only when it is known.
    if (separation.edgeMm) {
        text += u", ";
        text += PatternOf(lookup, DiagText::ClosestEdges, {FormatFixed(*separation.edgeMm, 1)});
    }
    return text;
}

std::u16string ScaleText(const TextLookup& lookup, const PhysicalScale& scale, int displayWidth,
                         int displayHeight) {
    std::u16string source;
    if (!scale.Known()) {
        return TextOf(lookup, DiagText::ScaleNone);
    }
    // Raw DPI is shown as dots per inch, 25.4 mm per inch over mm per pixel. E.g. 0.2646 mm/px
    // gives 96.
    if (scale.source == ScaleSource::RawDpi) {
        source = PatternOf(
            lookup, DiagText::ScaleRawDpi,
            {FormatFixed(25.4 / scale.mmPerPxX, 0), FormatFixed(25.4 / scale.mmPerPxY, 0)});
    } else {
        // Other sources show the display's size in millimetres, and any source but Digitizer uses
        // the reported-size text. E.g. 1920 px at 0.25 mm/px reads 480.
        source = PatternOf(lookup,
                           scale.source == ScaleSource::Digitizer ? DiagText::ScaleDigitizer
                                                                  : DiagText::ScaleDeviceSize,
                           {FormatFixed(scale.ToMmX(displayWidth), 0),
                            FormatFixed(scale.ToMmY(displayHeight), 0)});
    }
    return PatternOf(lookup, DiagText::ScaleFrom, {source});
}

std::u16string InputSourceText(const TextLookup& lookup, InputChannel channel,
                               const ClockFacts& clock) {
    const bool pointer = channel == InputChannel::PointerFrames;
    const std::u16string name = pointer ? TextOf(lookup, DiagText::PointerFrames) : u"WM_TOUCH";
    // With input time, the line names the field the times come from. Otherwise the arrival-time
    // text gives the clock's resolution in milliseconds, e.g. 15625 µs as 15.6.
    if (clock.source == TimeSource::InputTime) {
        return PatternOf(lookup, DiagText::InputFrom,
                         {name, pointer ? u"POINTER_INFO.PerformanceCount" : u"TOUCHINPUT.dwTime"});
    }
    std::u16string text = PatternOf(
        lookup, DiagText::InputFrom,
        {name, PatternOf(lookup, DiagText::ArrivalTime,
                         {FormatFixed(static_cast<double>(clock.resolutionUs) / 1000, 1)})});
    // A clock break adds the moment of the switch from switchedAtUs, in seconds to one decimal.
    if (clock.reason == ArrivalReason::ClockBreak) {
        text += u"; ";
        text += PatternOf(lookup, DiagText::ClockBreak, {FormatSeconds(clock.switchedAtUs, 1)});
    }
    return text;
}

std::u16string FrameCountsText(const TextLookup& lookup, const ChannelFacts& facts) {
    return PatternOf(lookup, DiagText::FrameCounts,
                     {FormatInteger(facts.frames.frames), FormatInteger(facts.frames.coalesced),
                      FormatInteger(facts.frames.lateMessages), FormatInteger(facts.penContacts)});
}

std::u16string FrameGapText(const TextLookup& lookup, const FrameGap& gap) {
    // The gap is shown in milliseconds to one decimal, e.g. 33333 µs reads 33.3, followed by the
    // frames on either side of it.
    return PatternOf(lookup, DiagText::FrameGap,
                     {FormatFixed(static_cast<double>(gap.us) / 1000, 1),
                      FormatInteger(gap.fromFrame), FormatInteger(gap.toFrame)});
}

std::u16string CanceledText(const TextLookup& lookup, int64_t count) {
    return PatternOf(lookup, DiagText::Canceled, {FormatInteger(count)});
}

std::u16string DigitizerFlagsText(const TextLookup& lookup, uint32_t flags) {
    // Only the low byte decides whether a digitizer is there; with none of its bits set, the
    // NoDigitizer text is given.
    if ((flags & 0xFF) == 0) {
        return TextOf(lookup, DiagText::NoDigitizer);
    }
    const struct {
        uint32_t bit;
        const char* name;
    } names[] = {{0x01, "NID_INTEGRATED_TOUCH"}, {0x02, "NID_EXTERNAL_TOUCH"},
                 {0x04, "NID_INTEGRATED_PEN"},   {0x08, "NID_EXTERNAL_PEN"},
                 {0x40, "NID_MULTI_INPUT"},      {0x80, "NID_READY"}};
    std::u16string out;
    // Named bits are joined with " | ", so 0x41 names NID_INTEGRATED_TOUCH | NID_MULTI_INPUT. A
    // bit without a name in the table adds nothing, and when no bit is named the hex stands alone.
    for (const auto& name : names) {
        if (flags & name.bit) {
            out += (out.empty() ? u"" : u" | ") + Widen(name.name);
        }
    }
    // The hex is built from the whole value, bits above the low byte included.
    const std::u16string hex = Widen(("0x" + HexText(flags, 2)).c_str());
    return out.empty() ? hex : out + u" (" + hex + u")";
}
