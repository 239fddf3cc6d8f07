#pragma once
// A memory device context drawing into a 32-bit top-down DIB section, its pixels read back
// directly as 0x00RRGGBB: what test programs draw into when no window is needed.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Gdi.h"

namespace wintest {

class DibCanvas {
  public:
    DibCanvas(int width, int height) : width_(width), height_(height), dc_(nullptr) {
        bitmap_.Reset(CreateTopDownDib(width, height, &bits_));
        selected_.emplace(dc_.Get(), bitmap_.Get());
    }
    HDC Get() const { return dc_.Get(); }
    bool Ready() const { return dc_.Get() && bitmap_ && bits_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t At(int x, int y) const {
        GdiFlush();
        return static_cast<const uint32_t*>(bits_)[static_cast<size_t>(y) * width_ + x] &
               0x00FFFFFF;
    }
    // Every pixel, rows top down.
    std::vector<uint32_t> Pixels() const {
        GdiFlush();
        const uint32_t* bits = static_cast<const uint32_t*>(bits_);
        std::vector<uint32_t> pixels(bits, bits + static_cast<size_t>(width_) * height_);
        for (uint32_t& pixel : pixels) {
            pixel &= 0x00FFFFFF;
        }
        return pixels;
    }

  private:
    int width_;
    int height_;
    ScopedMemoryDC dc_;
    ScopedGdiObject<HBITMAP> bitmap_;
    void* bits_ = nullptr;
    std::optional<ScopedSelect> selected_;
};

} // namespace wintest
