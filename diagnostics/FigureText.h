#pragma once
// The phrases of the touch figures, shared by the on-screen readout and the report. Every text
// with words comes from the lookup; numbers, units and bars are put in with FormatPattern.

#include <cstdint>
#include <optional>
#include <string>

#include "diagnostics/DiagnosticsText.h"
#include "diagnostics/PhysicalScale.h"
#include "diagnostics/PointerFrames.h"
#include "diagnostics/SampleClock.h"
#include "diagnostics/TouchStatistics.h"
#include "diagnostics/Verdicts.h"

enum class Figure {
    Contacts,
    Rate,
    Jitter,
    Straightness,
    Separation,
    Stuck,
    PenRate,
    PenJitter,
    PenHoverJitter,
    PenSweep,
};

// "(bar ...)" for the figure; refreshHz only counts for the rate. Straightness is the line
// check's bar.
std::u16string BarText(const TextLookup& lookup, Figure figure, double refreshHz = 0);
std::u16string VerdictText(const TextLookup& lookup, Verdict verdict);

// "#7 at 400, 300 px (105.8, 79.4 mm)" and its flags that matter.
std::u16string ContactText(const TextLookup& lookup, const ContactFigures& contact);
std::u16string FlagsText(const TextLookup& lookup, uint32_t flags);
// Empty while the contact has too few reports to judge its rate.
std::u16string RateText(const TextLookup& lookup, const ContactFigures& contact);
// The rate of a session's witness, "#7: ... Hz mean, ... Hz worst"; with none "- Hz ...".
std::u16string WitnessRateText(const TextLookup& lookup,
                               const std::optional<ContactFigures>& witness);
std::u16string SizeText(const TextLookup& lookup, const ContactFigures& contact);
std::u16string JitterText(const TextLookup& lookup, double jitterMm);
// A stroke's straightness, information only: the line check judges linearity.
std::u16string StrokeText(const TextLookup& lookup, const StrokeMeasure& stroke);
// Centre to centre, and edge to edge beside it when both contacts reported a size.
std::u16string SeparationText(const TextLookup& lookup, const Separation& separation);
// "Millimetres from ..." for the scale; the display's pixels give the size a DPI stands for.
std::u16string ScaleText(const TextLookup& lookup, const PhysicalScale& scale, int displayWidth,
                         int displayHeight);
// "Input from ..., times from ...": the channel that feeds the figures, and the input time of
// the channel or the arrival time with its allowance and, when the input time broke, when.
std::u16string InputSourceText(const TextLookup& lookup, InputChannel channel,
                               const ClockFacts& clock);
// The pointer channel's frames: how many, how many coalesced, how often the window was late,
// and the pen contacts kept apart.
std::u16string FrameCountsText(const TextLookup& lookup, const ChannelFacts& facts);
// "longest frame gap ... ms, frames ... to ...".
std::u16string FrameGapText(const TextLookup& lookup, const FrameGap& gap);
// "canceled by the system ...".
std::u16string CanceledText(const TextLookup& lookup, int64_t count);
// The NID_* bits of SM_DIGITIZER by name, with the value in hexadecimal.
std::u16string DigitizerFlagsText(const TextLookup& lookup, uint32_t flags);
