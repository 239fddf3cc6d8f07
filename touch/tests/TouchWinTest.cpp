// Touch messages from the substitute touch source reach the real main window in this process;
// the window's pixels are read back from the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "platform/AppState.h"
#include "tests/support/FakeTouch.h"
#include "tests/support/WinTestSupport.h"
#include "touch/tests/TouchFrameCheck.h"
#include "touch/win32/TouchPaint.h"

namespace {

using touchcheck::Canvas;
using touchcheck::DrawReference;
using wintest::Capture;
using wintest::PumpMessages;

// The same value in window order and in read-back order.
constexpr uint32_t kBlack = 0x000000;
// Not black and no palette colour: shows which pixels a paint left alone.
constexpr COLORREF kMarker = RGB(30, 160, 90);
// kMarker read back: RGB(30, 160, 90) is stored as 0x5AA01E, and AsCaptured turns it into
// 0x1EA05A.
constexpr uint32_t kMarkerCaptured = 0x1EA05A;

// Window colours are 0x00BBGGRR, read-back pixels 0x00RRGGBB.
uint32_t AsCaptured(uint32_t colour) {
    // Swaps the red and blue bytes and keeps green, e.g. 0x00336699 -> 0x00996633.
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// Six hex digits, so a failed EXPECT_EQ prints both colours readably.
std::string Hex(uint32_t value) {
    char text[16];
    snprintf(text, sizeof(text), "%06X", static_cast<unsigned>(value));
    return text;
}

// Also used for absolute points, by ExpectBlackBackground and a case's empty list.
struct Offset {
    int dx;
    int dy;
};

// The circle's box is (x - 60, y - 60, x + 60, y + 60) without its right and bottom edges; the
// 1-pixel black pen takes the box's outermost pixels, so along the axes the colour runs from
// -59 to +58, the outline lies at -60 and +59, and beyond it is the background.
constexpr Offset kInside[] = {{0, 0},    {57, 0},   {-57, 0},  {0, 57},  {0, -57},
                              {58, 0},   {-59, 0},  {0, 58},   {0, -59}, {40, 40},
                              {-40, 40}, {40, -40}, {-40, -40}};
// The first four are the outline pixels just past the colour, the next four lie in the background
// 2 pixels beyond, and the diagonals at 45, 45 lie about 63.6 from the centre. kInside's 40, 40
// diagonals lie about 56.6 from it, inside the disc.
constexpr Offset kOutside[] = {{59, 0}, {-60, 0}, {0, 59},  {0, -60},  {62, 0},   {-62, 0},
                               {0, 62}, {0, -62}, {45, 45}, {-45, 45}, {45, -45}, {-45, -45}};

// ASSERT_TRUE inside a void helper only returns from the helper, so an out-of-range point fails
// the test without reading past the pixels.
void ExpectPixel(const Capture& capture, int x, int y, uint32_t expected, const std::string& what) {
    ASSERT_TRUE(x >= 0 && y >= 0 && x < capture.width && y < capture.height) << what;
    EXPECT_EQ(Hex(capture.At(x, y)), Hex(expected)) << what << " at (" << x << ", " << y << ")";
}

// A filled circle of radius 60 in the colour, on black.
void ExpectCircle(const Capture& capture, int x, int y, uint32_t colour) {
    // The colour is given in window order and converted for comparison with the capture.
    const std::string where = "circle at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    for (const Offset& o : kInside) {
        ExpectPixel(capture, x + o.dx, y + o.dy, AsCaptured(colour), where + " inside");
    }
    for (const Offset& o : kOutside) {
        ExpectPixel(capture, x + o.dx, y + o.dy, kBlack, where + " outside");
    }
}

// Checks only the kInside points, which are enough to show that no disc is there.
void ExpectNoCircle(const Capture& capture, int x, int y) {
    const std::string where = "no circle at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    for (const Offset& o : kInside) {
        ExpectPixel(capture, x + o.dx, y + o.dy, kBlack, where);
    }
}

// Corners and gaps that no circle of these tests reaches.
void ExpectBlackBackground(const Capture& capture) {
    // Points at the edges are relative to the capture's size, so they still apply after a resize.
    const int w = capture.width;
    const int h = capture.height;
    const Offset points[] = {{w - 2, 2},      {2, h - 2},      {w - 2, h - 2}, {2, h - 100},
                             {w / 2, h - 10}, {w - 10, h / 2}, {250, 330},     {w - 40, 40}};
    for (const Offset& p : points) {
        ExpectPixel(capture, p.dx, p.dy, kBlack, "background");
    }
}

// Counts the GDI objects this program's own code makes and frees. The product is linked in
// statically, so its calls go through this executable's import table, which is redirected here.
struct GdiCounts {
    // Each count grows only between GdiCalls::Start and Stop.
    int bitmapsCreated = 0;
    int bitmapsDeleted = 0;
    int brushesCreated = 0;
    int brushesDeleted = 0;
    int dcsCreated = 0;
    int dcsDeleted = 0;
    // Sizes of the CreateCompatibleBitmap calls, in call order.
    std::vector<SIZE> bitmapSizes;
    // Sizes of every BitBlt, whatever its target, used by FullFrameCopies.
    std::vector<SIZE> blitSizes;
    // Copies into a window's device context, the ones that reach the screen.
    int windowCopies = 0;
    // Sum of width times height over the window copies; long long, since 200 copies of a full
    // screen would exceed an int.
    long long windowPixels = 0;
};

class GdiCalls {
  public:
    using Counts = GdiCounts;

    GdiCalls() {
        Redirect("CreateCompatibleBitmap", reinterpret_cast<void*>(&CountedCreateCompatibleBitmap),
                 &realCreateCompatibleBitmap);
        Redirect("CreateSolidBrush", reinterpret_cast<void*>(&CountedCreateSolidBrush),
                 &realCreateSolidBrush);
        Redirect("CreateCompatibleDC", reinterpret_cast<void*>(&CountedCreateCompatibleDC),
                 &realCreateCompatibleDC);
        Redirect("DeleteObject", reinterpret_cast<void*>(&CountedDeleteObject), &realDeleteObject);
        Redirect("DeleteDC", reinterpret_cast<void*>(&CountedDeleteDC), &realDeleteDC);
        Redirect("BitBlt", reinterpret_cast<void*>(&CountedBitBlt), &realBitBlt);
    }
    // Counting stops first, so nothing is counted while the slots are written back to their
    // original functions.
    ~GdiCalls() {
        counting = false;
        for (const Patched& p : patched) {
            Write(p.slot, p.original);
        }
    }
    GdiCalls(const GdiCalls&) = delete;
    GdiCalls& operator=(const GdiCalls&) = delete;

    // True only when each of the six names was found at least once in the import table.
    bool Installed() const { return redirected == 6; }
    // Resets every counter and size list before counting begins.
    static void Start() {
        counts = {};
        counting = true;
    }
    // Returns the static counts by reference; callers copy them before the next Start clears them.
    static const Counts& Stop() {
        counting = false;
        return counts;
    }

  private:
    // One overwritten import slot and the address it held, for the destructor.
    struct Patched {
        void** slot;
        void* original;
    };

    // Walks the PE import directory of the main executable. In each gdi32.dll descriptor, the name
    // table (OriginalFirstThunk) runs in parallel with the address table (FirstThunk), so the slot
    // at the index where the name matches is the one to patch.
    template <typename Function>
    void Redirect(const char* name, void* replacement, Function* real) {
        // GetModuleHandleW(nullptr) is the base address of the executable's image.
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        // e_lfanew is the offset of the NT headers from the image base.
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& table =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        bool found = false;
        for (auto* d =
                 reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + table.VirtualAddress);
             d->Name; ++d) {
            // DLL names compare in any letter case. A descriptor without a name table is skipped,
            // since its bound addresses no longer say which function they are.
            if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), "gdi32.dll") != 0 ||
                !d->OriginalFirstThunk) {
                continue;
            }
            auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
            // Both tables end with a zero entry.
            for (; names->u1.AddressOfData; ++names, ++slots) {
                // Imports by ordinal carry no name to match.
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                    continue;
                }
                const auto* byName =
                    reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), name) != 0) {
                    continue;
                }
                auto** slot = reinterpret_cast<void**>(&slots->u1.Function);
                *real = reinterpret_cast<Function>(*slot);
                // The original address is kept so the destructor can put it back.
                patched.push_back({slot, *slot});
                Write(slot, replacement);
                found = true;
            }
        }
        // A name counts once, however many descriptors it was found in.
        redirected += found ? 1 : 0;
    }

    // Import slots may lie in read-only pages after loading; the page is made writable for the
    // write and then gets its old protection back.
    static void Write(void** slot, void* value) {
        DWORD old = 0;
        VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
        *slot = value;
        VirtualProtect(slot, sizeof(void*), old, &old);
    }

    // Sizes are recorded to check that a new bitmap appears only when the size changes.
    static HBITMAP WINAPI CountedCreateCompatibleBitmap(HDC dc, int width, int height) {
        if (counting) {
            ++counts.bitmapsCreated;
            counts.bitmapSizes.push_back({width, height});
        }
        return realCreateCompatibleBitmap(dc, width, height);
    }
    static HBRUSH WINAPI CountedCreateSolidBrush(COLORREF colour) {
        counts.brushesCreated += counting ? 1 : 0;
        return realCreateSolidBrush(colour);
    }
    static HDC WINAPI CountedCreateCompatibleDC(HDC dc) {
        counts.dcsCreated += counting ? 1 : 0;
        return realCreateCompatibleDC(dc);
    }
    // The type is read before the real delete, while the handle is still valid; objects other than
    // bitmaps and brushes pass through uncounted.
    static BOOL WINAPI CountedDeleteObject(HGDIOBJ object) {
        if (counting) {
            const DWORD type = GetObjectType(object);
            counts.bitmapsDeleted += type == OBJ_BITMAP ? 1 : 0;
            counts.brushesDeleted += type == OBJ_BRUSH ? 1 : 0;
        }
        return realDeleteObject(object);
    }
    // WindowFromDC is null for memory DCs, so windowCopies and windowPixels count only copies into
    // a window's DC.
    static BOOL WINAPI CountedBitBlt(HDC target, int x, int y, int width, int height, HDC source,
                                     int sourceX, int sourceY, DWORD rop) {
        if (counting) {
            counts.blitSizes.push_back({width, height});
            if (WindowFromDC(target)) {
                ++counts.windowCopies;
                counts.windowPixels += static_cast<long long>(width) * height;
            }
        }
        return realBitBlt(target, x, y, width, height, source, sourceX, sourceY, rop);
    }
    static BOOL WINAPI CountedDeleteDC(HDC dc) {
        counts.dcsDeleted += counting ? 1 : 0;
        return realDeleteDC(dc);
    }

    // Filled by Redirect from the import slots; null until a GdiCalls is constructed.
    static inline HBITMAP(WINAPI* realCreateCompatibleBitmap)(HDC, int, int) = nullptr;
    static inline HBRUSH(WINAPI* realCreateSolidBrush)(COLORREF) = nullptr;
    static inline HDC(WINAPI* realCreateCompatibleDC)(HDC) = nullptr;
    static inline BOOL(WINAPI* realDeleteObject)(HGDIOBJ) = nullptr;
    static inline BOOL(WINAPI* realDeleteDC)(HDC) = nullptr;
    static inline BOOL(WINAPI* realBitBlt)(HDC, int, int, int, int, HDC, int, int, DWORD) = nullptr;
    static inline bool counting = false;
    static inline Counts counts;

    // Every slot written, so all of them can be restored.
    std::vector<Patched> patched;
    // How many of the six names were found.
    int redirected = 0;
};

// colour is in window order (0x00BBGGRR).
struct Circle {
    int x;
    int y;
    uint32_t colour;
};

// One main window serves the whole suite. It is made in SetUpTestSuite, and each test starts from
// an empty contact table.
class TouchWindowTest : public testing::Test {
  protected:
    // A failed ASSERT here leaves window null, and each SetUp then fails on it.
    static void SetUpTestSuite() {
        AppState.instance = GetModuleHandleW(nullptr);
        RegisterMainWindowClass();
        window = CreateMainWindow();
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        PumpMessages(200);
    }

    // Foreground and focus let SendKey's F11 reach the window. Lifting fingers and resetting the
    // fake source clear what an earlier test left, including its call counts.
    void SetUp() override {
        ASSERT_NE(window, nullptr);
        SetForegroundWindow(window);
        SetFocus(window);
        LiftAll();
        AppState.speedTestRunning = 0;
        faketouch::Reset();
        PumpMessages(20);
        RECT client{};
        GetClientRect(window, &client);
        // The circles of these tests are laid out for a full-screen window of 1280 x 720 or more.
        ASSERT_GE(client.right, 1200);
        ASSERT_GE(client.bottom, 700);
    }

    // Leaves no finger down and no speed test running for the next test.
    void TearDown() override {
        AppState.speedTestRunning = 0;
        LiftAll();
    }

    // Lifts every tracked finger through the window, as the system would.
    static void LiftAll() {
        // Every slot whose id is not kFreeContactId is lifted; the position of an up does not
        // matter here.
        std::vector<TOUCHINPUT> ups;
        for (const TouchContact& c : AppState.touchContacts) {
            if (c.id != kFreeContactId) {
                ups.push_back(faketouch::Up(c.id, 0, 0));
            }
        }
        if (!ups.empty()) {
            faketouch::SendTouch(window, ups);
        }
        // Runs the paint the lift asked for now, rather than inside the next test's counting.
        UpdateWindow(window);
    }

    // Tests lay circles out in client coordinates; touch inputs carry screen positions.
    static POINT ToScreen(int clientX, int clientY) {
        POINT point{clientX, clientY};
        ClientToScreen(window, &point);
        return point;
    }

    static TOUCHINPUT Down(DWORD id, int clientX, int clientY) {
        const POINT p = ToScreen(clientX, clientY);
        return faketouch::Down(id, p.x, p.y);
    }

    static TOUCHINPUT Move(DWORD id, int clientX, int clientY) {
        const POINT p = ToScreen(clientX, clientY);
        return faketouch::Move(id, p.x, p.y);
    }

    static TOUCHINPUT Up(DWORD id, int clientX, int clientY) {
        const POINT p = ToScreen(clientX, clientY);
        return faketouch::Up(id, p.x, p.y);
    }

    // Returns the window's result for WM_TOUCH; the tests expect 1.
    static LRESULT Touch(const std::vector<TOUCHINPUT>& inputs) {
        return faketouch::SendTouch(window, inputs);
    }

    // Non-zero when the window has an update region; FALSE asks for no erase.
    static bool UpdatePending() {
        RECT update{};
        return GetUpdateRect(window, &update, FALSE) != 0;
    }

    // Runs the pending paint and reads the window back.
    static Capture Paint() {
        // UpdateWindow runs WM_PAINT at once when an update region exists, and GdiFlush gets
        // batched drawing onto the screen before the read-back.
        UpdateWindow(window);
        GdiFlush();
        return wintest::CaptureClient(window);
    }

    // Draws straight into the window, without asking for a paint.
    static void Scribble() {
        // Paints the marker straight into the window without invalidating anything, so the marker
        // survives only where no later paint draws.
        const HDC dc = GetDC(window);
        RECT client{};
        GetClientRect(window, &client);
        const HBRUSH brush = CreateSolidBrush(kMarker);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        ReleaseDC(window, dc);
        GdiFlush();
    }

    // The suite's one main window, shared by every test.
    static HWND window;
};

HWND TouchWindowTest::window = nullptr;

// Ten circles laid out so that none overlaps another.
Circle GridCircle(int slot) {
    // Five columns 240 apart and two rows 300 apart, e.g. slot 7 -> (130 + 2 * 240, 180 + 300) =
    // (610, 480). Centres are further apart than the diameter 120, and the furthest box edge, 1090
    // + 60 = 1150, fits in the asserted 1200 x 700.
    return {130 + (slot % 5) * 240, 180 + (slot / 5) * 300, ContactPalette[slot]};
}

TEST_F(TouchWindowTest, PictureAfterTheseMessages) {
    const uint32_t* p = ContactPalette.data();
    struct Case {
        const char* name;
        std::vector<std::vector<TOUCHINPUT>> messages;
        std::vector<Circle> circles;
        std::vector<Offset> empty; // places where no circle may show
    };
    // Ids 100 to 109 at the grid places of slots 0 to 9.
    std::vector<TOUCHINPUT> tenDown;
    std::vector<Circle> tenCircles;
    for (int slot = 0; slot < kContactSlots; ++slot) {
        const Circle c = GridCircle(slot);
        tenDown.push_back(Down(100 + slot, c.x, c.y));
        tenCircles.push_back(c);
    }
    // Slot 0 lifts: every other contact moves down a slot and keeps its colour.
    std::vector<Circle> ninthAfterLift(tenCircles.begin() + 1, tenCircles.end());
    // The eleventh contact is drawn with its next input once a slot is free, in slot 9's colour.
    std::vector<Circle> eleventhShown = ninthAfterLift;
    // Id 111 is dropped while the table is full. After id 100 lifts, its next move puts it in the
    // freed slot 9, at (130, 180) where slot 0's circle was.
    eleventhShown.push_back({130, 180, p[9]});

    // Each case lists its touch messages (each inner vector is one WM_TOUCH), the circles expected
    // afterwards in window colours, and places that must stay black.
    const Case cases[] = {
        {"one finger", {{Down(7, 400, 300)}}, {{400, 300, p[0]}}, {}},
        {"ten fingers, ten palette colours", {tenDown}, tenCircles, {}},
        {"ten fingers one message each",
         [&] {
             std::vector<std::vector<TOUCHINPUT>> messages;
             for (const TOUCHINPUT& t : tenDown) {
                 messages.push_back({t});
             }
             return messages;
         }(),
         tenCircles,
         {}},
        {"a move redraws the contact at its new place",
         {{Down(7, 400, 300)}, {Move(7, 700, 450)}},
         {{700, 450, p[0]}},
         {{400, 300}}},
        {"a second finger and a move of the first keep the slots",
         {{Down(7, 400, 300), Down(8, 800, 300)}, {Move(7, 400, 500)}},
         {{400, 500, p[0]}, {800, 300, p[1]}},
         {{400, 300}}},
        {"id 0 is not drawn",
         {{Down(0, 400, 300), Down(9, 800, 300)}},
         {{800, 300, p[0]}},
         {{400, 300}}},
        {"an up for an unknown id changes nothing",
         {{Down(7, 400, 300)}, {Up(55, 400, 300)}},
         {{400, 300, p[0]}},
         {}},
        {"lifting slot 0 shifts the others with their colours",
         {tenDown, {Up(100, 130, 180)}},
         ninthAfterLift,
         {{130, 180}}},
        {"an eleventh finger shows once a slot frees and it moves",
         {tenDown, {Down(111, 130, 180)}, {Up(100, 130, 180)}, {Move(111, 130, 180)}},
         eleventhShown,
         {}},
        {"an eleventh finger is not drawn while the table is full",
         {tenDown, {Down(111, 1000, 650)}},
         tenCircles,
         {{1000, 650}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table, so slot colours are assigned as the case expects.
        LiftAll();
        for (const std::vector<TOUCHINPUT>& message : c.messages) {
            EXPECT_EQ(Touch(message), 1);
            // Each message's paint runs before the next message, as it would on screen.
            Paint();
        }
        // Nothing is pending after the last paint, so this only reads the window back.
        const Capture capture = Paint();
        for (const Circle& circle : c.circles) {
            ExpectCircle(capture, circle.x, circle.y, circle.colour);
        }
        for (const Offset& o : c.empty) {
            ExpectNoCircle(capture, o.dx, o.dy);
        }
        ExpectBlackBackground(capture);
    }
}

// Three circles 40 apart overlap. x = 250 lies only in slot 0's disc, x = 310 in slots 0 and 1,
// and x = 350 in all three, so the colour there shows which slot was drawn last.
TEST_F(TouchWindowTest, HigherSlotsAreDrawnOverLowerOnesWithTheirOutline) {
    const uint32_t* p = ContactPalette.data();
    // Slots 0, 1 and 2 in a row, 40 pixels apart.
    ASSERT_EQ(Touch({Down(1, 300, 300), Down(2, 340, 300), Down(3, 380, 300)}), 1);
    Capture capture = Paint();
    ExpectPixel(capture, 250, 300, AsCaptured(p[0]), "slot 0 alone");
    ExpectPixel(capture, 310, 300, AsCaptured(p[1]), "slot 1 over slot 0");
    ExpectPixel(capture, 350, 300, AsCaptured(p[2]), "slot 2 over slots 0 and 1");
    ExpectPixel(capture, 380, 250, AsCaptured(p[2]), "slot 2 over slot 1");
    // Slot 1's left edge crosses slot 0's disc: its black outline shows there.
    int black = 0;
    // Slot 1's box starts at 340 - 60 = 280, where its outline lies, inside slot 0's disc; the
    // scan covers three pixels either side.
    for (int x = 277; x <= 283; ++x) {
        black += capture.At(x, 300) == kBlack ? 1 : 0;
    }
    EXPECT_GE(black, 1) << "no outline of slot 1 inside slot 0";
    EXPECT_LE(black, 3) << "outline wider than a pen of one pixel";

    // Slot 0 lifts: the others move down and keep their colours, still drawn in slot order.
    ASSERT_EQ(Touch({Up(1, 300, 300)}), 1);
    // After the lift, slot 0's old place at x = 250 must be background again.
    capture = Paint();
    ExpectPixel(capture, 250, 300, kBlack, "lifted contact");
    ExpectPixel(capture, 310, 300, AsCaptured(p[1]), "former slot 1 alone");
    ExpectPixel(capture, 350, 300, AsCaptured(p[2]), "former slot 2 over former slot 1");
    // The remaining ids moved down one slot each.
    EXPECT_EQ(AppState.touchContacts[0].id, 2u);
    EXPECT_EQ(AppState.touchContacts[1].id, 3u);
}

// A contact is drawn only when both its x and its y are above 0, but it is tracked at any
// position.
TEST_F(TouchWindowTest, ContactsOnTheFirstRowOrColumnAreTrackedButNotDrawn) {
    struct Case {
        int x;
        int y;
        bool drawn;
    };
    // Row or column 0 is not drawn; 1 is.
    const Case cases[] = {
        {0, 300, false}, {300, 0, false}, {0, 0, false},
        {1, 300, true},  {300, 1, true},  {1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("contact at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        LiftAll();
        // A second contact keeps the touch picture on even where the first one is not drawn.
        ASSERT_EQ(Touch({Down(21, c.x, c.y), Down(22, 800, 400)}), 1);
        const Capture capture = Paint();
        EXPECT_EQ(AppState.touchContacts[0].id, 21u);
        EXPECT_EQ(AppState.touchContacts[0].x, c.x);
        EXPECT_EQ(AppState.touchContacts[0].y, c.y);
        // 30 pixels down and right of the centre lies inside a drawn circle, so black there means
        // contact 21 was not drawn.
        ExpectPixel(capture, c.x + 30, c.y + 30, c.drawn ? AsCaptured(ContactPalette[0]) : kBlack,
                    "inside the contact's circle");
        ExpectCircle(capture, 800, 400, ContactPalette[1]);
        ExpectBlackBackground(capture);
    }
}

// TOUCHINPUT positions are hundredths of a screen pixel. The window divides them by 100,
// truncating toward zero, and subtracts the client origin, e.g. (ox + 400) * 100 + 99 -> ox + 400
// -> client x 400.
TEST_F(TouchWindowTest, PositionsAreHundredthsOfAScreenPixelTruncatedTowardZero) {
    const POINT origin = ToScreen(0, 0);
    struct Case {
        LONG hundredthsX;
        LONG hundredthsY;
        LONG screenX; // after the division
        LONG screenY;
    };
    const LONG ox = origin.x;
    const LONG oy = origin.y;
    // -150 / 100 is -1 and -99 / 100 is 0 under C++ division, where flooring would give -2 and -1.
    const Case cases[] = {
        {(ox + 400) * 100 + 99, (oy + 300) * 100 + 50, ox + 400, oy + 300},
        {(ox + 400) * 100 + 1, (oy + 300) * 100, ox + 400, oy + 300},
        // Left of and above the screen (the full-screen window starts there): toward zero, not
        // down.
        {-150, -199, -1, -1},
        {-99, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hundredthsX) + ", " + std::to_string(c.hundredthsY));
        LiftAll();
        // The raw x and y are set below, past the helper's own conversion of pixels to hundredths.
        TOUCHINPUT input = faketouch::Down(31, 0, 0);
        input.x = c.hundredthsX;
        input.y = c.hundredthsY;
        ASSERT_EQ(Touch({input}), 1);
        EXPECT_EQ(AppState.touchContacts[0].id, 31u);
        // Expected client position: the truncated screen position minus the client origin.
        EXPECT_EQ(AppState.touchContacts[0].x, c.screenX - ox);
        EXPECT_EQ(AppState.touchContacts[0].y, c.screenY - oy);
    }
}

// The touch picture is black with circles. After the last lift a paint must not bring it back:
// the pixels under the former contact lose its colour, and most of the window is not black. The
// marker drawn beforehand stands for whatever the other paint branch leaves or draws (the start
// screen's gradient is never black nor a pure palette colour), so the check holds either way.
TEST_F(TouchWindowTest, AfterTheLastLiftThePaintLeavesTheTouchPicture) {
    // Run once through the start-screen paint and once with the drawing-speed test flag set.
    struct Case {
        const char* name;
        int speedTest;
    };
    const Case cases[] = {{"start screen branch", 0}, {"drawing-speed test running", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiftAll();
        // Set after LiftAll, so the flag is in force for every message of this case.
        AppState.speedTestRunning = c.speedTest;
        // While a finger is down the touch picture wins, also over the drawing-speed test.
        ASSERT_EQ(Touch({Down(41, 400, 300), Down(42, 800, 300)}), 1);
        Capture capture = Paint();
        ExpectCircle(capture, 400, 300, ContactPalette[0]);
        ExpectCircle(capture, 800, 300, ContactPalette[1]);
        ExpectBlackBackground(capture);

        ASSERT_EQ(Touch({Up(41, 400, 300)}), 1);
        capture = Paint();
        // The remaining contact moved to slot 0 with its colour.
        ExpectCircle(capture, 800, 300, ContactPalette[1]);
        ExpectNoCircle(capture, 400, 300);

        // The marker goes down before the last lift, so whatever the following paint leaves
        // untouched shows the marker, not the touch picture.
        Scribble();
        ASSERT_EQ(Touch({Up(42, 800, 300)}), 1);
        EXPECT_FALSE(AnyContactActive(AppState.touchContacts));
        EXPECT_TRUE(UpdatePending()) << "the last lift did not ask for a repaint";
        capture = Paint();
        EXPECT_FALSE(UpdatePending());
        // None of the former contact's disc may keep its colour.
        for (const Offset& o : kInside) {
            EXPECT_NE(capture.At(800 + o.dx, 300 + o.dy), AsCaptured(ContactPalette[1]));
        }
        int black = 0;
        int samples = 0;
        // For a 1280 x 720 client the steps are 120 and 160: 6 rows from y = 20 and 8 columns from
        // x = 20, 48 samples. Fewer than a quarter of them may be black.
        for (int y = 20; y < capture.height; y += capture.height / 6) {
            for (int x = 20; x < capture.width; x += capture.width / 8) {
                ++samples;
                black += capture.At(x, y) == kBlack ? 1 : 0;
            }
        }
        EXPECT_LT(black * 4, samples) << black << " of " << samples << " samples are black";
        // With the speed test running, the paint leaves the marker in place even at the lifted
        // contact and in the corner.
        if (c.speedTest) {
            // The worker owns the window's pixels: the paint draws nothing at all.
            ExpectPixel(capture, 800, 300, kMarkerCaptured, "left alone");
            ExpectPixel(capture, 5, 5, kMarkerCaptured, "left alone");
        }
    }
}

// A WM_TOUCH whose inputs cannot be read, or that carries none, leaves the table as it was, yet
// still asks for a repaint drawn from that table.
TEST_F(TouchWindowTest, UnreadableInputsStillRepaintFromTheUnchangedTable) {
    struct Case {
        const char* name;
        bool failRead;
        std::vector<TOUCHINPUT> inputs;
    };
    const Case cases[] = {
        {"reading the inputs fails", true, {Move(51, 600, 500), Up(52, 800, 300)}},
        {"a message without inputs", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiftAll();
        // Cleared again so readCalls counts only this case's two messages.
        faketouch::Reset();
        ASSERT_EQ(Touch({Down(51, 400, 300), Down(52, 800, 300)}), 1);
        Paint();
        // Copied, so the comparison below sees the table as it stood before the message.
        const ContactTable before = AppState.touchContacts;
        Scribble();
        if (c.failRead) {
            // The next read of input handles fails, so Move(51) and Up(52) never reach the table.
            faketouch::FailNextRead();
        }
        // For the second case the message carries no inputs at all.
        EXPECT_EQ(Touch(c.inputs), 1);
        for (int i = 0; i < kContactSlots; ++i) {
            EXPECT_EQ(AppState.touchContacts[i].id, before[i].id) << "slot " << i;
            EXPECT_EQ(AppState.touchContacts[i].x, before[i].x) << "slot " << i;
            EXPECT_EQ(AppState.touchContacts[i].y, before[i].y) << "slot " << i;
            EXPECT_EQ(AppState.touchContacts[i].colour, before[i].colour) << "slot " << i;
        }
        EXPECT_TRUE(UpdatePending()) << "no repaint asked for";
        const Capture capture = Paint();
        ExpectCircle(capture, 400, 300, ContactPalette[0]);
        ExpectCircle(capture, 800, 300, ContactPalette[1]);
        ExpectNoCircle(capture, 600, 500);
        ExpectBlackBackground(capture);
        // Two reads, the touch-down message and the tested one, so the window tries to read even a
        // message without inputs.
        EXPECT_EQ(faketouch::Calls().readCalls, 2);
        // Every handle the window got was closed, once, the unreadable one too.
        EXPECT_EQ(faketouch::Calls().closedHandles, faketouch::Calls().sentHandles);
    }
}

// Five messages, including a down for id 0 and an up for an unknown id, give five reads and five
// closes, each of a handle that was sent.
TEST_F(TouchWindowTest, EveryInputHandleIsClosedOnceAfterReading) {
    const std::vector<std::vector<TOUCHINPUT>> messages = {
        {Down(61, 300, 300)}, {Move(61, 310, 300), Down(62, 500, 300)},
        {Down(0, 400, 400)},  {Up(61, 310, 300), Up(62, 500, 300)},
        {Up(99, 1, 1)},
    };
    for (const std::vector<TOUCHINPUT>& message : messages) {
        EXPECT_EQ(Touch(message), 1);
    }
    EXPECT_EQ(faketouch::Calls().readCalls, 5);
    EXPECT_EQ(faketouch::Calls().closeCalls, 5);
    EXPECT_EQ(faketouch::Calls().closedHandles, faketouch::Calls().sentHandles);
}

// Counts BitBlts whatever their target whose size equals the client size; client.right and
// client.bottom are the width and height.
int FullFrameCopies(const GdiCounts& counts, const RECT& client) {
    int copies = 0;
    for (const SIZE& size : counts.blitSizes) {
        copies += size.cx == client.right && size.cy == client.bottom ? 1 : 0;
    }
    return copies;
}

// While the client size stays the same, a touch paint makes no bitmap or DC and copies only the
// changed box. Each resize replaces the composition bitmap with one of the new size and deletes
// the old one.
TEST_F(TouchWindowTest, CompositionBitmapIsKeptWhileTheSizeStaysAndReplacedWhenItChanges) {
    GdiCalls calls;
    ASSERT_TRUE(calls.Installed());
    // This contact's colour has been painted before the counting starts, so whatever is made
    // once per colour already exists.
    ASSERT_EQ(Touch({Down(71, 400, 300)}), 1);
    // This first paint makes whatever the colour needs before any counting.
    Paint();

    RECT client{};
    GetClientRect(window, &client);
    // 200 one-pixel moves take the contact from 400 to 600.
    constexpr int kMessages = 200;
    GdiCalls::Counts same;
    for (int i = 0; i < kMessages; ++i) {
        GdiCalls::Start();
        EXPECT_EQ(Touch({Move(71, 401 + i, 300)}), 1);
        UpdateWindow(window);
        // Copied at once; the next Start clears the static counts.
        const GdiCalls::Counts one = GdiCalls::Stop();
        // Every message was painted, and reached the window as the union of the circle's box
        // before and after the move, one pixel apart: 121 x 120 pixels, no full frame.
        EXPECT_EQ(one.windowPixels, 121 * 120) << "message " << i;
        EXPECT_GE(one.windowCopies, 1) << "message " << i;
        EXPECT_EQ(FullFrameCopies(one, client), 0) << "message " << i;
        same.brushesCreated += one.brushesCreated;
        same.brushesDeleted += one.brushesDeleted;
        same.bitmapsCreated += one.bitmapsCreated;
        same.bitmapsDeleted += one.bitmapsDeleted;
        same.dcsCreated += one.dcsCreated;
    }
    // Over all 200 messages every brush made is freed, and no bitmap or DC is made at all.
    EXPECT_EQ(same.brushesDeleted, same.brushesCreated);
    EXPECT_EQ(same.bitmapsCreated, 0);
    EXPECT_EQ(same.bitmapsDeleted, 0);
    EXPECT_EQ(same.dcsCreated, 0);
    Capture capture = Paint();
    // 400 + 200 = 600, the last move's position.
    ExpectCircle(capture, 400 + kMessages, 300, ContactPalette[0]);
    ExpectBlackBackground(capture);

    // A window positioned at minus the border width, on a screen widened by twice that, has a
    // client area that covers the whole screen.
    const int bx = GetSystemMetrics(SM_CXBORDER);
    const int by = GetSystemMetrics(SM_CYBORDER);
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    // Down and up with pumping after each, so the window handles both key messages before the size
    // is read.
    const auto pressF11 = [] {
        wintest::SendKey(VK_F11, true);
        PumpMessages(100);
        wintest::SendKey(VK_F11, false);
        PumpMessages(100);
    };
    struct Case {
        const char* name;
        std::function<void()> resize;
    };
    const Case cases[] = {
        {"F11 to the normal frame", pressF11},
        {"F11 back to full screen", pressF11},
        {"SetWindowPos to 1000 x 500",
         [] {
             SetWindowPos(window, nullptr, 0, 0, 1000, 500, SWP_NOZORDER);
             PumpMessages(50);
         }},
        {"SetWindowPos back to full screen",
         [&] {
             SetWindowPos(window, nullptr, -bx, -by, cx + 2 * bx, cy + 2 * by, SWP_NOZORDER);
             PumpMessages(50);
         }},
    };
    // The full-screen size the loop starts from.
    SIZE previous{client.right, client.bottom};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GdiCalls::Start();
        c.resize();
        GetClientRect(window, &client);
        const SIZE now{client.right, client.bottom};
        // Each case must change the size, or the checks on new bitmaps would prove nothing.
        ASSERT_TRUE(now.cx != previous.cx || now.cy != previous.cy) << "the size did not change";
        // The move's paint is the first at the new size.
        EXPECT_EQ(Touch({Move(71, 300, 250)}), 1);
        // Whatever the window showed must not survive the paint, also where it just grew.
        Scribble();
        // A full invalidation with no erase: the paint must cover the marker over the whole client
        // area, also where it just grew.
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        // The read-back makes GDI objects of its own: stop counting first.
        const GdiCalls::Counts changed = GdiCalls::Stop();
        capture = Paint();
        ASSERT_GE(changed.bitmapsCreated, 1);
        // Every bitmap made during the resize is also deleted within it.
        EXPECT_EQ(changed.bitmapsDeleted, changed.bitmapsCreated) << "a replaced bitmap was kept";
        EXPECT_EQ(changed.brushesDeleted, changed.brushesCreated);
        EXPECT_GE(FullFrameCopies(changed, client), 1);
        EXPECT_EQ(changed.dcsCreated, 0);
        // Consecutive new bitmaps must differ in size, starting from the size held before the
        // case.
        SIZE before = previous;
        for (const SIZE& made : changed.bitmapSizes) {
            EXPECT_TRUE(made.cx != before.cx || made.cy != before.cy)
                << "a new bitmap of the size already held: " << made.cx << " x " << made.cy;
            before = made;
        }
        // The last bitmap made is the one sized for the client area now.
        EXPECT_EQ(changed.bitmapSizes.back().cx, now.cx);
        EXPECT_EQ(changed.bitmapSizes.back().cy, now.cy);
        ASSERT_EQ(capture.width, now.cx);
        ExpectCircle(capture, 300, 250, ContactPalette[0]);
        // The corners lie in the area a grown window just gained; black there shows the paint
        // reached them.
        ExpectPixel(capture, now.cx - 1, now.cy - 1, kBlack, "bottom right corner");
        ExpectPixel(capture, now.cx - 1, 0, kBlack, "top right corner");
        ExpectPixel(capture, 0, now.cy - 1, kBlack, "bottom left corner");
        // The next case compares against this size.
        previous = now;
    }
}

// The copies a step made to the window: at most mostCopied pixels and no whole frame, or at
// least one whole frame (mostCopied < 0).
void ExpectCopied(const GdiCounts& counts, const RECT& client, long long mostCopied) {
    // A negative bound asks for at least one full-frame copy.
    if (mostCopied < 0) {
        EXPECT_GE(FullFrameCopies(counts, client), 1);
    } else {
        // Otherwise the pixels copied to the window stay under the bound, with no copy of the
        // whole client area.
        EXPECT_LE(counts.windowPixels, mostCopied);
        EXPECT_EQ(FullFrameCopies(counts, client), 0);
    }
}

// The window equals the touch picture of the table composed afresh, with over drawn over it.
void ExpectWholePicture(const Capture& capture, const std::function<void(HDC)>& over) {
    // Compared against a reference built from the current table, so the check holds for any step.
    Canvas reference(capture.width, capture.height);
    ASSERT_TRUE(reference.Ok());
    DrawReference(reference.Dc(), capture.width, capture.height, AppState.touchContacts);
    // over is optional; a null function draws nothing on top.
    if (over) {
        over(reference.Dc());
    }
    GdiFlush();
    const touchcheck::Difference d = touchcheck::Compare(
        capture.width, capture.height, [&](int x, int y) { return capture.At(x, y); },
        [&](int x, int y) { return reference.At(x, y); });
    EXPECT_EQ(d.pixels, 0) << "first at " << d.first;
}

// The window after each step of a touch session equals a full repaint of the table, pixel for
// pixel, while each touch message copies only the boxes of the circles it changed.
TEST_F(TouchWindowTest, EveryMessageLeavesTheFullPictureAndCopiesOnlyWhatChanged) {
    // One session of steps. After each step the window must equal a fresh picture of the table,
    // while the pixels copied stay under that step's bound.
    GdiCalls calls;
    ASSERT_TRUE(calls.Installed());
    // One circle's box, 120 x 120 pixels.
    constexpr long long kBox = 120 * 120;
    constexpr long long kFull = -1; // the whole client area, in one copy
    const int bx = GetSystemMetrics(SM_CXBORDER);
    const int by = GetSystemMetrics(SM_CYBORDER);
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    // A window opened over part of this one and closed again.
    const auto cover = [] {
        // A topmost white popup of 300 x 200 over the window; when it is destroyed, the window
        // repaints at most the uncovered 300 x 200, which is that step's bound.
        const HWND over =
            CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE | SS_WHITERECT,
                            500, 200, 300, 200, nullptr, nullptr, nullptr, nullptr);
        PumpMessages(50);
        DestroyWindow(over);
        PumpMessages(50);
    };
    // What the system does for an uncovered part whose pixels are gone.
    const auto lose = [] {
        // The marker fills 200 x 120 pixels and they are invalidated, as the system would after
        // losing them; that step's bound adds 200 * 120 to a move's two boxes.
        const RECT lost{900, 400, 1100, 520};
        const HDC dc = GetDC(window);
        const HBRUSH brush = CreateSolidBrush(kMarker);
        FillRect(dc, &lost, brush);
        DeleteObject(brush);
        ReleaseDC(window, dc);
        InvalidateRect(window, &lost, FALSE);
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        long long mostCopied; // pixels copied to the window at most, or kFull
    };
    // Makes a step action that holds its own copy of the inputs.
    const auto touch = [](std::vector<TOUCHINPUT> inputs) {
        return [inputs] { EXPECT_EQ(Touch(inputs), 1); };
    };
    // A move copies its old and new box, 2 * kBox. A contact at x = 0 and an eleventh finger
    // change no drawn pixel, so they allow 0. The first lift allows only kBox, because the others
    // keep their colours when they shift down a slot. Resizes and the speed test need a full
    // frame.
    const Step steps[] = {
        {"first finger after the start screen", touch({Down(1, 300, 300)}), kFull},
        {"a second finger apart", touch({Down(2, 700, 300)}), kBox},
        {"a move of a few pixels", touch({Move(1, 303, 298)}), 2 * kBox},
        {"a move far away", touch({Move(1, 300, 560)}), 2 * kBox},
        {"a third finger over the second", touch({Down(3, 760, 330)}), kBox},
        {"the second moves under the third", touch({Move(2, 740, 320)}), 2 * kBox},
        {"the third moves off the second", touch({Move(3, 1000, 330)}), 2 * kBox},
        {"two move in one message", touch({Move(1, 305, 565), Move(2, 745, 318)}), 4 * kBox},
        {"a contact at x = 0", touch({Down(4, 0, 200)}), 0},
        {"the contact at x = 0 moves in", touch({Move(4, 200, 200)}), kBox},
        {"the first finger lifts: the others shift down a slot", touch({Up(1, 305, 565)}), kBox},
        {"fingers up to ten",
         touch({Down(5, 100, 600), Down(6, 250, 600), Down(7, 400, 620), Down(8, 550, 600),
                Down(9, 1150, 150), Down(10, 1150, 600), Down(11, 900, 100)}),
         7 * kBox},
        {"an eleventh finger", touch({Down(12, 620, 420)}), 0},
        {"ten move together",
         touch({Move(2, 747, 320), Move(3, 1003, 333), Move(4, 202, 198), Move(5, 101, 603),
                Move(6, 254, 600), Move(7, 400, 616), Move(8, 552, 602), Move(9, 1148, 150),
                Move(10, 1153, 604), Move(11, 902, 103)}),
         20 * kBox},
        {"one lifts, the eleventh moves in", touch({Up(7, 400, 616), Move(12, 620, 420)}),
         2 * kBox},
        {"a window opened over it and closed", cover, 300 * 200},
        {"an uncovered part lost and a move",
         [&] {
             lose();
             EXPECT_EQ(Touch({Move(12, 624, 420)}), 1);
         },
         2 * kBox + 200 * 120},
        {"resized",
         [] {
             SetWindowPos(window, nullptr, 0, 0, 1000, 500, SWP_NOZORDER);
             PumpMessages(50);
         },
         kFull},
        {"a move after the resize", touch({Move(12, 630, 410)}), 2 * kBox},
        {"full screen again",
         [&] {
             SetWindowPos(window, nullptr, -bx, -by, cx + 2 * bx, cy + 2 * by, SWP_NOZORDER);
             PumpMessages(50);
         },
         kFull},
        {"drawing-speed test running",
         [] {
             AppState.speedTestRunning = 1;
             EXPECT_EQ(Touch({Move(12, 640, 410)}), 1);
         },
         kFull},
        {"every finger lifts",
         touch({Up(2, 0, 0), Up(3, 0, 0), Up(4, 0, 0), Up(5, 0, 0), Up(6, 0, 0), Up(8, 0, 0),
                Up(9, 0, 0), Up(10, 0, 0), Up(11, 0, 0), Up(12, 0, 0)}),
         0},
    };
    // Starts from the start screen with nothing pending, so the first step's paint is the first
    // touch picture.
    LiftAll();
    Paint();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        GdiCalls::Start();
        step.act();
        UpdateWindow(window);
        const GdiCalls::Counts counts = GdiCalls::Stop();
        // Cleared right after counting, so the capture and later steps run without the speed test.
        AppState.speedTestRunning = 0;
        RECT client{};
        GetClientRect(window, &client);
        ExpectCopied(counts, client, step.mostCopied);
        // With no contact left, the paint is the start screen's, which is not the touch picture.
        if (!AnyContactActive(AppState.touchContacts)) {
            continue; // the start screen's paint
        }
        const Capture capture = Paint();
        // A resize step must have produced a capture of the new size.
        ASSERT_EQ(capture.width, client.right);
        ExpectWholePicture(capture, nullptr);
    }
}

// What the window's owner draws over the circles, for the test below: blocks inverted over
// whatever lies under them, so a block drawn over the wrong pixels, or twice, shows. It tracks
// what it drew last the way the readout does, block by block.
struct OverlayBlock {
    // box and colour, compared with EqualRect so that blocks with equal boxes count as equal.
    RECT box;
    COLORREF colour;
    bool operator==(const OverlayBlock& other) const {
        return EqualRect(&box, &other.box) && colour == other.colour;
    }
};
// Whether the overlay is shown; kBlockOverlay's first function returns it.
bool overlayShown = false;
// The blocks the test wants shown, changed by the steps below.
std::vector<OverlayBlock> overlayWanted;
// The blocks drawn last, compared with OverlayDue to find the changed boxes.
std::vector<OverlayBlock> overlayDrawn;

// No blocks while the overlay is hidden, so hiding it counts as a change of every block.
std::vector<OverlayBlock> OverlayDue() {
    return overlayShown ? overlayWanted : std::vector<OverlayBlock>{};
}

// PATINVERT XORs the brush colour into the pixels, so the same block drawn twice restores them. A
// null area draws every block; otherwise a block outside the region is skipped.
void DrawBlocks(HDC dc, const std::vector<OverlayBlock>& blocks, HRGN area) {
    for (const OverlayBlock& b : blocks) {
        if (area && !RectInRegion(area, &b.box)) {
            continue;
        }
        ScopedGdiObject<HBRUSH> brush(CreateSolidBrush(b.colour));
        ScopedSelect selected(dc, brush.Get());
        PatBlt(dc, b.box.left, b.box.top, b.box.right - b.box.left, b.box.bottom - b.box.top,
               PATINVERT);
    }
}

// Three functions: the first tells whether the overlay is shown, the second adds to the region the
// boxes that changed, and the third records and draws the blocks. At each index where the due and
// drawn blocks differ, both the old and the new box are added; e.g. a block moved from A to B adds
// A and B.
const TouchFrameOverlay kBlockOverlay{
    [] { return overlayShown; },
    [](HDC, int, int, HRGN area) {
        const std::vector<OverlayBlock> due = OverlayDue();
        // Runs to the longer list, so blocks that were added or removed count as changed too.
        for (size_t i = 0; i < std::max(due.size(), overlayDrawn.size()); ++i) {
            if (i < due.size() && i < overlayDrawn.size() && due[i] == overlayDrawn[i]) {
                continue;
            }
            const std::vector<OverlayBlock>* sides[] = {&due, &overlayDrawn};
            for (const std::vector<OverlayBlock>* side : sides) {
                if (i < side->size()) {
                    const RECT& b = (*side)[i].box;
                    ScopedGdiObject<HRGN> box(CreateRectRgn(b.left, b.top, b.right, b.bottom));
                    CombineRgn(area, area, box.Get(), RGN_OR);
                }
            }
        }
    },
    [](HDC dc, int, int, HRGN area) {
        // Recorded before drawing, so the next change is measured against what was drawn now.
        overlayDrawn = OverlayDue();
        DrawBlocks(dc, overlayDrawn, area);
    },
};

// Total area of the blocks, each counted alone even where blocks overlap.
long long BlockPixels(const std::vector<OverlayBlock>& blocks) {
    long long pixels = 0;
    for (const OverlayBlock& b : blocks) {
        pixels += static_cast<long long>(b.box.right - b.box.left) * (b.box.bottom - b.box.top);
    }
    return pixels;
}

// With something drawn over the circles, every frame still equals the whole picture composed
// afresh, pixel for pixel, while a frame copies only the circles and blocks that changed: also
// where only the overlay changed, from a touch message or from its owner's refresh.
TEST_F(TouchWindowTest, AnOverlayIsCopiedOnlyWhereItChangedAndLeavesTheFullPicture) {
    GdiCalls calls;
    ASSERT_TRUE(calls.Installed());
    constexpr long long kBox = 120 * 120;
    // The window composes the overlay through kBlockOverlay from here to the end of the test.
    SetTouchFrameOverlay(&kBlockOverlay);
    overlayShown = true;
    // Nothing is drawn yet, so the first frame's blocks all count as new.
    overlayDrawn.clear();
    // Blocks beside each contact, as a readout's lines stand, and one across the top.
    const auto besides = [](int x, int y, COLORREF colour) {
        // Two blocks to the right of the contact: 260 x 20 and 230 x 20, one below the other.
        return std::vector<OverlayBlock>{{{x + 70, y - 60, x + 330, y - 40}, colour},
                                         {{x + 70, y - 40, x + 300, y - 20}, colour}};
    };
    // The header block is 590 x 20. Each contact gets its two blocks, and each contact's colour is
    // 10 more red and 30 more green than the one before.
    const auto layout = [&](std::initializer_list<POINT> contacts, COLORREF header) {
        overlayWanted = {{{10, 10, 600, 30}, header}};
        COLORREF colour = RGB(200, 40, 90);
        for (const POINT& p : contacts) {
            const std::vector<OverlayBlock> lines = besides(p.x, p.y, colour);
            overlayWanted.insert(overlayWanted.end(), lines.begin(), lines.end());
            colour += RGB(10, 30, 0);
        }
    };
    const auto touch = [](std::vector<TOUCHINPUT> inputs) { EXPECT_EQ(Touch(inputs), 1); };
    struct Step {
        const char* name;
        std::function<void()> act;
        long long mostCopied; // -1: the whole client area
    };
    const Step steps[] = {
        {"the first frame",
         [&] {
             layout({{300, 300}, {700, 400}}, RGB(90, 90, 250));
             touch({Down(1, 300, 300), Down(2, 700, 400)});
         },
         -1},
        {"both move and their blocks follow",
         [&] {
             layout({{304, 302}, {697, 405}}, RGB(90, 90, 250));
             touch({Move(1, 304, 302), Move(2, 697, 405)});
         },
         4 * kBox + 2 * (260 * 22 + 230 * 22) * 2},
        {"only the header changes with a touch message",
         [&] {
             layout({{304, 302}, {697, 405}}, RGB(250, 90, 90));
             touch({Move(1, 304, 302), Move(2, 697, 405)});
         },
         590 * 20},
        {"nothing changes", [&] { touch({Move(1, 304, 302)}); }, 0},
        {"a block over the other circle changes, by the owner's refresh",
         [&] {
             // Index 3 is the second contact's first block, 260 x 20; it becomes 100 x 40, so the
             // bound is old plus new.
             overlayWanted[3].box = {660, 380, 760, 420};
             // A refresh without any touch message must still copy only the changed block.
             RefreshTouchFrame(window);
         },
         260 * 20 + 100 * 40},
        {"a third finger under the header's block",
         [&] {
             layout({{304, 302}, {697, 405}, {200, 40}}, RGB(250, 90, 90));
             // layout rebuilds every block, so the changed block is set again to keep it
             // unchanged.
             overlayWanted[3].box = {660, 380, 760, 420};
             // The new circle at (200, 40) spans y from -20 to 100 and so crosses the header block
             // at y 10 to 30.
             touch({Down(3, 200, 40)});
         },
         kBox + 260 * 20 + 230 * 20},
        {"the overlay goes away",
         [&] {
             // Hiding the overlay makes every drawn block a change, so every one of their boxes is
             // copied.
             overlayShown = false;
             RefreshTouchFrame(window);
         },
         590 * 20 + 100 * 40 + 3 * (260 * 20 + 230 * 20)},
        {"and comes back with a move",
         [&] {
             overlayShown = true;
             layout({{310, 302}, {697, 405}, {200, 40}}, RGB(250, 90, 90));
             touch({Move(1, 310, 302)});
         },
         2 * kBox + 590 * 20 + 4 * (260 * 20 + 230 * 20)},
    };
    LiftAll();
    Paint();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        GdiCalls::Start();
        step.act();
        UpdateWindow(window);
        const GdiCalls::Counts counts = GdiCalls::Stop();
        RECT client{};
        GetClientRect(window, &client);
        ExpectCopied(counts, client, step.mostCopied);
        // The paint asked for without invalidating anything is done once, not again and again.
        MSG message;
        // The step's paint asked for no further WM_PAINT.
        EXPECT_FALSE(PeekMessageW(&message, window, WM_PAINT, WM_PAINT, PM_NOREMOVE));
        EXPECT_FALSE(UpdatePending());
        const Capture capture = Paint();
        ASSERT_EQ(capture.width, client.right);
        // The reference gets the due blocks inverted over the whole picture, as the window should
        // show them.
        ExpectWholePicture(capture, [](HDC dc) { DrawBlocks(dc, OverlayDue(), nullptr); });
    }
    // The steps end with a non-empty layout, so the last comparison included blocks.
    EXPECT_GT(BlockPixels(overlayWanted), 0);
    overlayShown = false;
    // Removed so later tests paint without the overlay.
    SetTouchFrameOverlay(nullptr);
    LiftAll();
}

// Frames composed for the window equal plain Ellipse drawing everywhere: circles apart, touching,
// overlapping by a pixel or heavily, cut by the edges, the same colour twice.
TEST_F(TouchWindowTest, ComposedFramesEqualPlainEllipseDrawing) {
    // The canvas is smaller than the window, so contacts can sit past its right and bottom edges.
    constexpr int kWidth = 640;
    constexpr int kHeight = 400;
    struct Scene {
        std::string name;
        std::vector<TouchContact> contacts; // slots 0, 1, ... in order
    };
    // Colours are taken straight from the palette by index, whatever slot holds them.
    const uint32_t* p = ContactPalette.data();
    std::vector<Scene> scenes = {
        {"apart", {{p[0], 1, 100, 100}, {p[1], 2, 300, 100}, {p[2], 3, 500, 300}}},
        {"boxes touching side by side", {{p[0], 1, 100, 100}, {p[1], 2, 220, 100}}},
        {"boxes overlapping by one column", {{p[0], 1, 100, 100}, {p[1], 2, 219, 100}}},
        {"boxes one column apart", {{p[0], 1, 100, 100}, {p[1], 2, 221, 100}}},
        {"boxes overlapping by one row", {{p[0], 1, 100, 100}, {p[1], 2, 100, 219}}},
        {"boxes overlapping by two columns, rows apart",
         {{p[0], 1, 100, 100}, {p[1], 2, 218, 130}}},
        {"boxes overlapping by two rows, columns apart",
         {{p[0], 1, 100, 100}, {p[1], 2, 130, 218}}},
        {"boxes overlapping at a corner", {{p[0], 1, 100, 100}, {p[1], 2, 219, 219}}},
        {"corners overlap, discs do not", {{p[0], 1, 100, 100}, {p[1], 2, 195, 195}}},
        {"heavy overlap",
         {{p[0], 1, 300, 200}, {p[1], 2, 310, 205}, {p[2], 3, 290, 190}, {p[3], 4, 300, 230}}},
        {"only a later slot overlaps an earlier one",
         {{p[0], 1, 100, 100}, {p[1], 2, 400, 100}, {p[2], 3, 150, 120}}},
        {"the same colour twice", {{p[1], 1, 200, 200}, {p[1], 2, 250, 200}}},
        {"edges",
         {{p[0], 1, 1, 1},
          {p[1], 2, kWidth - 1, 200},
          {p[2], 3, 300, kHeight - 1},
          {p[3], 4, kWidth + 30, kHeight + 30},
          {p[4], 5, 0, 200},
          {p[5], 6, 200, 0},
          {p[6], 7, 30, 150}}},
    };
    // Ten contacts at spread and clustered pseudo-random places, in palette and shifted colours.
    uint32_t seed = 12345;
    // A linear congruential step from a fixed seed, so every run builds the same scenes; the low 8
    // bits are dropped before taking the range.
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int n = 0; n < 12; ++n) {
        Scene scene{"random " + std::to_string(n), {}};
        // Even n spreads over the whole 640 x 400 canvas; odd n clusters in 200 x 125. Both shift
        // by -20, so some contacts land left of or above the canvas.
        const int spread = n % 2 ? 200 : kWidth;
        for (int slot = 0; slot < kContactSlots; ++slot) {
            // Random palette colours, so a colour can repeat; ids slot + 1 are never 0.
            scene.contacts.push_back({p[next(kContactSlots)], static_cast<uint32_t>(slot + 1),
                                      next(spread) - 20, next(spread * kHeight / kWidth) - 20});
        }
        scenes.push_back(scene);
    }
    // Both canvases are reused for every scene; DrawReference fills its canvas black before
    // drawing.
    Canvas composed(kWidth, kHeight);
    Canvas reference(kWidth, kHeight);
    ASSERT_TRUE(composed.Ok() && reference.Ok());
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        ContactTable table;
        ResetContacts(table);
        // Contacts fill slots from 0, keeping the table's packed prefix; the remaining slots stay
        // as ResetContacts left them.
        for (size_t i = 0; i < scene.contacts.size(); ++i) {
            table[i] = scene.contacts[i];
        }
        ComposeContactFrame(composed.Dc(), kWidth, kHeight, table);
        DrawReference(reference.Dc(), kWidth, kHeight, table);
        GdiFlush();
        const touchcheck::Difference d = touchcheck::Compare(
            kWidth, kHeight, [&](int x, int y) { return composed.At(x, y); },
            [&](int x, int y) { return reference.At(x, y); });
        EXPECT_EQ(d.pixels, 0) << "first at " << d.first;
    }
}

} // namespace
