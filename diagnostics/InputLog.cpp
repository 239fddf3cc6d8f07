/*
 * Keeps a bounded ring of touch samples and writes them out as CSV. Add appends until the ring
 * reaches its capacity, then overwrites the oldest entry and moves next_ on. Because of that,
 * At(0) is always the oldest kept sample. Csv walks At in order twice: once to build the header
 * from the time sources, then once to write one row per sample, using the flag-name tables below
 * for the last column.
 */
#include "diagnostics/InputLog.h"

#include <cmath>
#include <cstring>

#include "diagnostics/TextPattern.h"

void InputLog::Add(const TouchSample& sample) {
    // total_ counts every sample, including those dropped when the capacity is zero or the ring
    // wraps.
    ++total_;
    if (capacity_ == 0) {
        return;
    }
    if (ring_.size() < capacity_) {
        ring_.push_back(sample);
        return;
    }
    ring_[next_] = sample;
    // With capacity 3, a fourth sample d turns [a,b,c] into [d,b,c] with next_ = 1, so At(0) is b.
    next_ = (next_ + 1) % capacity_;
}

void InputLog::Clear() {
    ring_.clear();
    next_ = 0;
    total_ = 0;
}

const TouchSample& InputLog::At(size_t i) const {
    // Until the ring is full next_ stays 0, so At(i) is ring_[i]. Callers must keep i below
    // Size().
    return ring_[(next_ + i) % ring_.size()];
}

namespace {

// Where a kept input's time came from; nothing for what no input time stands behind (a cancel
// made of a lost capture).
const char* TimeSourceOf(const TouchSample& s) {
    // A pointer-channel sample without a frame gives no source and is skipped in the header.
    if (s.channel == InputChannel::PointerFrames && !s.framed) {
        return nullptr;
    }
    // An arrival time overrides the channel's own input time.
    if (s.arrivalTime) {
        return "QueryPerformanceCounter at arrival";
    }
    return s.channel == InputChannel::PointerFrames ? "POINTER_INFO.PerformanceCount"
                                                    : "TOUCHINPUT.dwTime";
}

struct FlagName {
    uint32_t bit;
    const char* name;
};

// AppendFlags writes the names in the order of these tables, not in the order the bits were set.
constexpr FlagName kTouchFlags[] = {
    {0x0001, "MOVE"},    {0x0002, "DOWN"},       {0x0004, "UP"},  {0x0008, "INRANGE"},
    {0x0010, "PRIMARY"}, {0x0020, "NOCOALESCE"}, {0x0040, "PEN"}, {0x0080, "PALM"}};
constexpr FlagName kPointerFlags[] = {{0x00000001, "NEW"},
                                      {0x00000002, "INRANGE"},
                                      {0x00000004, "INCONTACT"},
                                      {0x00000010, "FIRSTBUTTON"},
                                      {0x00000020, "SECONDBUTTON"},
                                      {0x00000040, "THIRDBUTTON"},
                                      {0x00000080, "FOURTHBUTTON"},
                                      {0x00000100, "FIFTHBUTTON"},
                                      {0x00002000, "PRIMARY"},
                                      {0x00004000, "CONFIDENCE"},
                                      {0x00008000, "CANCELED"},
                                      {0x00010000, "DOWN"},
                                      {0x00020000, "UPDATE"},
                                      {0x00040000, "UP"},
                                      {0x00080000, "WHEEL"},
                                      {0x00100000, "HWHEEL"},
                                      {0x00200000, "CAPTURECHANGED"},
                                      {0x00400000, "HASTRANSFORM"}};
constexpr FlagName kPenFlags[] = {{0x1, "BARREL"}, {0x2, "INVERTED"}, {0x4, "ERASER"}};

// The set bits by name joined with '|', any bit without a name in hexadecimal.
struct FlagNames {
    const FlagName* names;
    size_t count;
};
template <size_t N> constexpr FlagNames Names(const FlagName (&names)[N]) {
    return {names, N};
}

void AppendFlags(std::string& out, uint32_t bits, FlagNames names) {
    for (size_t i = 0; i < names.count; ++i) {
        const FlagName& name = names.names[i];
        if (bits & name.bit) {
            // A '|' separates names, but not at the start of the string or straight after a CSV
            // comma. So touch flags 0x0003 are written as "MOVE|DOWN".
            if (!out.empty() && out.back() != ',') {
                out += '|';
            }
            out += name.name;
            // Each named bit is cleared here, so only bits without a name reach the hexadecimal
            // tail.
            bits &= ~name.bit;
        }
    }
    if (bits) {
        if (!out.empty() && out.back() != ',') {
            out += '|';
        }
        out += "0x" + HexText(bits, 1);
    }
}

void AppendInteger(std::string& out, int64_t value) {
    out += std::to_string(value);
}

// Two decimals, every digit of a huge value; the CSV keeps bad inputs as the system gave them,
// so a value that isn't a number says which.
void AppendFixed(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "nan";
    } else if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
    } else {
        out += FixedText(value, 2);
    }
}

} // namespace

std::string InputLog::Csv() const {
    // The header names each time source of the kept inputs in order, and from when it held.
    std::string out = "time_us";
    // With source A from the first kept input and then B from time 500, the header starts
    // "time_us[A; B from 500]". A run of the same source is named once, and a source that comes
    // back after another is named again.
    const char* current = nullptr;
    for (size_t i = 0; i < ring_.size(); ++i) {
        const char* source = TimeSourceOf(At(i));
        if (!source || (current && std::strcmp(source, current) == 0)) {
            continue;
        }
        out += current ? "; " : "[";
        out += source;
        if (current) {
            out += " from ";
            AppendInteger(out, At(i).timeUs);
        }
        current = source;
    }
    if (current) {
        out += "]";
    }
    out += ",channel,frame,id,type,x_px,y_px,predicted_x_px,predicted_y_px,contact_width_px,"
           "contact_height_px,pressure,orientation,rotation,tilt_x,tilt_y,flags\r\n";
    // Reserves a rough 96 bytes per row to limit reallocation.
    out.reserve(out.size() + ring_.size() * 96);
    for (size_t i = 0; i < ring_.size(); ++i) {
        const TouchSample& s = At(i);
        const bool pointer = s.channel == InputChannel::PointerFrames;
        AppendInteger(out, s.timeUs);
        out += pointer ? ",pointer," : ",WM_TOUCH,";
        // The frame column stays empty for samples without a frame.
        if (s.framed) {
            AppendInteger(out, s.frameId);
        }
        out += ',';
        AppendInteger(out, s.id);
        out += s.pen ? ",pen," : ",touch,";
        // The predicted position is written only when the Predicted bit is set. Position and size
        // are always written.
        const bool predicted = (s.reported & SampleValue::Predicted) != 0;
        const struct {
            double value;
            bool given;
        } positions[] = {{s.screenX, true},         {s.screenY, true}, {s.predictedX, predicted},
                         {s.predictedY, predicted}, {s.widthPx, true}, {s.heightPx, true}};
        for (const auto& position : positions) {
            if (position.given) {
                AppendFixed(out, position.value);
            }
            out += ',';
        }
        const struct {
            uint32_t bit;
            int64_t value;
        } values[] = {{SampleValue::Pressure, s.pressure},
                      {SampleValue::Orientation, s.orientation},
                      {SampleValue::Rotation, s.rotation},
                      {SampleValue::TiltX, s.tiltX},
                      {SampleValue::TiltY, s.tiltY}};
        for (const auto& value : values) {
            if (s.reported & value.bit) {
                AppendInteger(out, value.value);
            }
            out += ',';
        }
        // Pointer rows get the pointer flags and then the pen flags in one cell. WM_TOUCH rows use
        // only the low 16 bits of flags, matched against the TOUCHEVENTF names.
        if (pointer) {
            AppendFlags(out, s.pointerFlags, Names(kPointerFlags));
            AppendFlags(out, s.penFlags, Names(kPenFlags));
        } else {
            AppendFlags(out, s.flags & 0xFFFF, Names(kTouchFlags));
        }
        out += "\r\n";
    }
    return out;
}

// The string starts empty, so the first name has no separator before it.
std::string PenFlagNames(uint32_t penFlags) {
    std::string out;
    AppendFlags(out, penFlags, Names(kPenFlags));
    return out;
}
