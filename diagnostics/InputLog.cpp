#include "diagnostics/InputLog.h"

#include <cmath>

#include "diagnostics/TextPattern.h"

namespace {

// The CSV keeps bad inputs as the system gave them: a value that isn't a number says which.
std::string CsvNumber(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    return FixedText(value, 2);
}

} // namespace

void InputLog::Add(const TouchSample& sample) {
    ++total_;
    if (capacity_ == 0) {
        return;
    }
    if (ring_.size() < capacity_) {
        ring_.push_back(sample);
        return;
    }
    ring_[next_] = sample;
    next_ = (next_ + 1) % capacity_;
}

void InputLog::Clear() {
    ring_.clear();
    next_ = 0;
    total_ = 0;
}

const TouchSample& InputLog::At(size_t i) const {
    return ring_[(next_ + i) % ring_.size()];
}

std::string InputLog::Csv() const {
    std::string out = "time_ms,id,x_px,y_px,flags,contact_width_px,contact_height_px\r\n";
    out.reserve(out.size() + ring_.size() * 56);
    for (size_t i = 0; i < ring_.size(); ++i) {
        const TouchSample& s = At(i);
        const std::string micro = std::to_string(1000 + s.timeUs % 1000); // "1xyz"
        out += std::to_string(s.timeUs / 1000);
        out += '.';
        out.append(micro, 1, 3);
        out += ',';
        out += std::to_string(s.id);
        for (double value : {s.screenX, s.screenY}) {
            out += ',';
            out += CsvNumber(value);
        }
        out += ",0x";
        out += HexText(s.flags, 4);
        for (double value : {s.widthPx, s.heightPx}) {
            out += ',';
            out += CsvNumber(value);
        }
        out += "\r\n";
    }
    return out;
}
