#pragma once
// Draws the readout's lines, stuck rings and the pen's cross-hair over the touch picture and keeps
// what it drew, so that a frame draws again only where the readout changed: text output costs far
// more per call under Wine than the rest of a frame.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/Readout.h"

inline constexpr COLORREF kReadoutTextColour = RGB(235, 235, 235);
inline constexpr COLORREF kReadoutBadColour = RGB(255, 70, 70);
// A stuck contact's ring: this wide, just outside its circle.
inline constexpr int kStuckRingWidth = 4;
// The pen's cross-hair.
inline constexpr COLORREF kPenMarkColour = RGB(255, 210, 0);
inline constexpr int kPenMarkWidth = 2;

// Draws the pen's cross-hair, its ring filled in contact. Every pixel it sets lies within
// PenMarkBox.
void DrawPenMark(HDC dc, const Readout::PenMark& mark);
RECT PenMarkBox(const Readout::PenMark& mark);

class ReadoutPainter {
  public:
    ReadoutPainter() = default;
    ~ReadoutPainter();
    ReadoutPainter(const ReadoutPainter&) = delete;
    ReadoutPainter& operator=(const ReadoutPainter&) = delete;

    // The font for a client area this wide; returns the height of its lines.
    int PrepareFont(HDC dc, int width);

    // Lays out the readout to be drawn next. serial names its content: the same serial again
    // (for the same font) is the same readout and is not laid out again.
    void Prepare(HDC dc, const Readout& readout, uint64_t serial);
    // Nothing is to be drawn next.
    void PrepareNothing();

    // Adds to area the boxes where the readout drawn last and the one prepared differ.
    void AddChanges(HRGN area) const;
    // Draws the prepared readout, which is then the one drawn: all of it (area nullptr, over a
    // frame composed afresh), or the items that meet area, where the frame was composed again
    // and the caller clips to it. Each item's box holds every pixel it sets.
    void Draw(HDC dc, HRGN area);

    HFONT Font() const { return font_; }

  private:
    struct Run {
        std::u16string text;
        bool bad = false;
        int width = 0; // measured only where the line needs it
    };
    enum class Shape : uint8_t { Line, Ring, PenMark };
    struct Item {
        Shape shape = Shape::Line; // a line, a stuck contact's ring or the pen's cross-hair
        int x = 0;
        int y = 0;
        bool alignRight = false;
        bool filled = false; // of the cross-hair
        int arm = 0;
        std::vector<Run> runs;
        int font = -1; // the font generation it was laid out in
        RECT box{};
        bool operator==(const Item& other) const;
    };

    void Layout(HDC dc, const ReadoutLine& line, Item& item) const;
    static void DrawItem(HDC dc, const Item& item);

    HFONT font_ = nullptr;
    int fontWidth_ = -1;
    int fontGeneration_ = 0; // counts the fonts made
    int lineHeight_ = 16;
    std::vector<Item> prepared_;
    std::vector<Item> drawn_;
    uint64_t preparedSerial_ = 0;
    bool preparedValid_ = false;
    bool drawnIsPrepared_ = true;
};
