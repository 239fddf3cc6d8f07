/*
 * Reads the gesture setting once for both the live warning and the report's peak verdict, and
 * formats the three raw values for the report.
 */
#include "diagnostics/SystemTouchSettings.h"

#include "diagnostics/TextPattern.h"

namespace {

std::u16string ValueText(const char16_t* name, const std::optional<uint32_t>& value) {
    return std::u16string(name) + u" " + (value ? FormatInteger(*value) : u"-");
}

} // namespace

bool GesturesTakeFingers(const SystemTouchSettings& settings) {
    // A stored value decides alone: 1 is on and any other value is off. Only an absent value falls
    // back to gesturesOnWithoutValue.
    return settings.touchGestures ? *settings.touchGestures == 1u : settings.gesturesOnWithoutValue;
}

bool GestureWarningDue(int contactsDown, const SystemTouchSettings& settings) {
    return contactsDown >= kGestureWarningContacts && GesturesTakeFingers(settings);
}

Verdict JudgePeakContacts(int64_t peak, const SystemTouchSettings& settings) {
    const Verdict verdict = JudgeContactCount(peak);
    // Only a Fail is softened to NotTested, since the system may have taken the fingers; a Pass is
    // kept as it is.
    return verdict == Verdict::Fail && GesturesTakeFingers(settings) ? Verdict::NotTested : verdict;
}

std::u16string SystemTouchSettingsText(const TextLookup& lookup,
                                       const SystemTouchSettings& settings) {
    const std::u16string values =
        ValueText(u"TouchGestureSetting", settings.touchGestures) + u", " +
        ValueText(u"AllowEdgeSwipe", settings.allowEdgeSwipe) + u", " +
        ValueText(u"SPI_GETCONTACTVISUALIZATION", settings.contactVisualization);
    return FormatPattern(TextOf(lookup, DiagText::TouchSettings).c_str(), {values});
}
