#include "diagnostics/InputLog.h"

#include <cinttypes>
#include <cstdio>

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
    std::string line(160, '\0');
    for (size_t i = 0; i < ring_.size(); ++i) {
        const TouchSample& s = At(i);
        // Bad inputs are kept too, and a huge value prints all of its digits: a line longer
        // than the buffer is formatted again into one long enough.
        const auto format = [&] {
            return std::snprintf(line.data(), line.size(),
                                 "%" PRId64 ".%03d,%" PRIu32 ",%.2f,%.2f,0x%04" PRIX32
                                 ",%.2f,%.2f\r\n",
                                 s.timeUs / 1000, static_cast<int>(s.timeUs % 1000), s.id,
                                 s.screenX, s.screenY, s.flags, s.widthPx, s.heightPx);
        };
        int length = format();
        if (length < 0) {
            continue;
        }
        if (static_cast<size_t>(length) >= line.size()) {
            line.resize(static_cast<size_t>(length) + 1);
            length = format();
        }
        out.append(line.data(), static_cast<size_t>(length));
    }
    return out;
}
