// The language menu and the translation tools with the real main window in this process: keys
// through the system's input queue, the popup menu and the boxes answered from a second thread,
// real files in the temporary folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/MainWindow.h"
#include "lang/LanguageArchive.h"
#include "lang/StringLookup.h"
#include "lang/TranslationTools.h"
#include "lang/win32/LanguageMenu.h"
#include "platform/AppState.h"
#include "platform/Gdi.h"
#include "platform/WideText.h"
#include "screens/win32/StartScreen.h"
#include "settings/win32/SettingsFile.h"
#include "tests/support/FakeTouch.h"
#include "tests/support/WinTestSupport.h"

namespace {

using wintest::PumpMessages;

// Splits each UTF-16 unit into its low byte and then its high byte, and adds no byte-order mark.
// For example, u"A" gives the two bytes 0x41, 0x00. Expected file contents are built this way so
// they can be compared byte for byte with what the program wrote.
std::string LittleEndianBytes(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// What the helper thread saw of a popup menu.
struct MenuSnapshot {
    // Starts at -1, so a snapshot the helper never took cannot pass for an empty menu.
    // GetMenuItemCount also returns -1 on failure, and then the loop in Snapshot adds nothing.
    int count = -1;
    std::vector<UINT> ids;
    std::vector<UINT> states;
    std::vector<std::wstring> labels;
};

// "#32768" is the system class of popup-menu windows. With 0 milliseconds this only checks whether
// such a window exists now, which is how the tests confirm that a menu has closed.
HWND FindPopupMenu(DWORD milliseconds) {
    return wintest::WaitForWindow(GetCurrentProcessId(), L"#32768", milliseconds);
}

// Reads every item by position, so index k of each vector describes the same item. A label longer
// than 255 units is cut short by the fixed buffer.
MenuSnapshot Snapshot(HMENU menu) {
    MenuSnapshot snapshot;
    snapshot.count = GetMenuItemCount(menu);
    for (int i = 0; i < snapshot.count; ++i) {
        snapshot.ids.push_back(GetMenuItemID(menu, i));
        snapshot.states.push_back(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION));
        wchar_t label[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), label, 256, MF_BYPOSITION);
        snapshot.labels.push_back(label);
    }
    return snapshot;
}

// Moves the highlight down to the item at position and presses Enter; false when the
// highlight never got there.
bool ChooseByKeys(HMENU menu, int position) {
    // Polls the highlight after each press instead of counting presses, so the result does not
    // depend on where the highlight starts or which items the keys pass over. At most 80 presses
    // of 60 ms each give up after about 4.8 s. The keys go through the system input queue, so they
    // reach the menu loop running on the main thread.
    for (int step = 0; step < 80; ++step) {
        wintest::SendKey(VK_DOWN, true);
        wintest::SendKey(VK_DOWN, false);
        Sleep(60);
        if (GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_HILITE) {
            wintest::SendKey(VK_RETURN, true);
            wintest::SendKey(VK_RETURN, false);
            return true;
        }
    }
    return false;
}

// Runs work on a second thread while this one pumps messages (and sits in modal loops).
class Helper {
  public:
    // The thread starts in the initializer list. done_ is declared before thread_, so it is
    // already false when the work begins.
    explicit Helper(std::function<void()> work)
        : thread_([this, work] {
              work();
              done_ = true;
          }) {}
    // Joining in the destructor means that leaving a scope block waits for the work. The tests
    // open a block, start the helper, then make the call that enters a modal loop.
    ~Helper() { Join(); }
    // Pumps messages while it waits, because the work usually sends messages to, or waits on,
    // windows that belong to this thread. A plain join could block both threads. A second call
    // does nothing, since the thread is no longer joinable.
    void Join() {
        if (thread_.joinable()) {
            while (!done_) {
                PumpMessages(20);
            }
            thread_.join();
        }
    }

  private:
    // Written by the helper thread and read by the pumping thread, hence atomic.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Filled in on the helper thread by AnswerBox. It is read only after the helper has been joined.
struct BoxSeen {
    bool shown = false;
    std::wstring text;
    std::wstring caption;
};

// Points the open command of the txtfile class at this test program, which records the
// arguments it is started with; the old command comes back afterwards.
class TextFileOpener {
  public:
    // On failure to open the key, key_ stays null and ok_ stays false, and the destructor leaves
    // the registry alone. Both query and set access are asked for, because the old value is read
    // before the new command replaces it.
    explicit TextFileOpener(const std::wstring& log) {
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, L"txtfile\\shell\\open\\command", 0, nullptr, 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        wchar_t old[2048] = {};
        // One unit of the buffer is kept out of the size, so the buffer still ends in a zero if
        // the stored value has no terminator.
        DWORD size = sizeof(old) - sizeof(wchar_t);
        DWORD type = 0;
        // old_ is set only when a default value already existed. Without one, the destructor
        // deletes the value instead of writing it back.
        if (RegQueryValueExW(key_, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(old), &size) ==
            ERROR_SUCCESS) {
            old_ = std::wstring(old);
            oldType_ = type;
        }
        const std::wstring command = wintest::RecorderCommand(log);
        // Writes the command as REG_SZ, with the size counting the terminating zero.
        ok_ = RegSetValueExW(
                  key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                  static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    // Writes the old text back with its original type, which may differ from REG_SZ. If there was
    // no old value, the default value is deleted.
    ~TextFileOpener() {
        if (!key_) {
            return;
        }
        if (old_) {
            RegSetValueExW(key_, nullptr, 0, oldType_, reinterpret_cast<const BYTE*>(old_->c_str()),
                           static_cast<DWORD>((old_->size() + 1) * sizeof(wchar_t)));
        } else {
            RegDeleteValueW(key_, nullptr);
        }
        RegCloseKey(key_);
    }
    // A copy would restore the value and close the same key a second time.
    TextFileOpener(const TextFileOpener&) = delete;
    TextFileOpener& operator=(const TextFileOpener&) = delete;
    bool Ready() const { return ok_; }

  private:
    HKEY key_ = nullptr;
    std::optional<std::wstring> old_;
    DWORD oldType_ = REG_SZ;
    bool ok_ = false;
};

// One main window, one temporary folder and one registry redirection serve the whole suite through
// static members. SetUp only resets the language state before each test.
class LanguageMenuTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        const auto archive = wintest::ReadFileBytes(wintest::ToWindowsPath(QUILLFERN_ARCHIVE_TEXT));
        ASSERT_TRUE(archive.has_value());
        std::u16string text;
        // Rebuilds UTF-16 units from little-endian byte pairs. A lone trailing byte in an
        // odd-length file is dropped by the i + 1 bound.
        for (size_t i = 0; i + 1 < archive->size(); i += 2) {
            text.push_back(static_cast<char16_t>(static_cast<uint8_t>((*archive)[i]) |
                                                 static_cast<uint8_t>((*archive)[i + 1]) << 8));
        }
        LoadArchiveFromText(text);
        ASSERT_EQ(LanguageCount, 39);

        // A temporary folder of this run alone: the template goes there.
        folder = wintest::MakeTempFolder(L"langmenu");
        // Only this process's TMP and TEMP are changed. A template the program writes to the
        // temporary folder therefore lands in this run's folder, where TemplatePath looks for it.
        SetEnvironmentVariableW(L"TMP", folder.c_str());
        SetEnvironmentVariableW(L"TEMP", folder.c_str());
        // The stored language goes to a file in the same folder, so SetUp can delete it and each
        // test starts with no stored setting.
        SettingsPath = folder + L"\\Quillfern.ini";
        // Every template opened goes to the recorder, so no editor stays open after the run.
        opener = std::make_unique<TextFileOpener>(OpenedLog());
        ASSERT_TRUE(opener->Ready());

        AppState.instance = GetModuleHandleW(nullptr);
        RegisterMainWindowClass();
        window = CreateMainWindow();
        ASSERT_NE(window, nullptr);
        // Registered through the substitute touch source: no error box stands in the way.
        ASSERT_GE(faketouch::Calls().registerCalls, 1);
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        // Lets the window handle its first paint and startup messages before any test sends keys.
        PumpMessages(200);
    }

    void SetUp() override {
        ASSERT_NE(window, nullptr);
        // The language is reset to the reference. Every loaded file string is cleared, so a
        // translation file loaded by an earlier test has no effect.
        CurrentLanguage.store(kReferenceLanguage);
        FileStringsActive.store(false);
        for (auto& entry : FileStrings) {
            entry.store(nullptr);
        }
        DeleteFileW(SettingsPath.c_str());
        DeleteFileW(OpenedLog().c_str());
        // Keys are sent through the system input queue, so the window must be in the foreground
        // and hold the focus to receive them.
        SetForegroundWindow(window);
        SetFocus(window);
        PumpMessages(50);
    }

    // Destroying the opener restores the txtfile command. The window itself is left to the end of
    // the process.
    static void TearDownTestSuite() { opener.reset(); }

    static std::wstring TemplatePath() { return folder + L"\\translate_Quillfern.txt"; }
    static std::wstring OpenedLog() { return folder + L"\\opened.log"; }

    // The recorder started for an opened template has run and ended, so it takes no focus
    // from the next test.
    static void WaitForTemplateOpened() {
        // Polls for up to 200 × 50 ms = 10 s, then pumps for another 300 ms so the recorder can
        // finish. Deleting the log afterwards means the next wait sees only a log written after
        // it.
        for (int i = 0; i < 200 && !wintest::FileExists(OpenedLog()); ++i) {
            PumpMessages(50);
        }
        EXPECT_TRUE(wintest::FileExists(OpenedLog())) << "the template was not opened";
        PumpMessages(300);
        DeleteFileW(OpenedLog().c_str());
    }

    static void PressAndRelease(WORD virtualKey) {
        // If the key opens the popup menu or a box, the pump after the key-down enters that modal
        // loop and returns only once the helper thread has closed it. That is why helpers are
        // started before the key is pressed.
        wintest::SendKey(virtualKey, true);
        PumpMessages(100);
        wintest::SendKey(virtualKey, false);
        PumpMessages(100);
    }

    // The start screen as the window would paint it now, drawn into a memory bitmap.
    static std::vector<uint32_t> RenderStartScreen() {
        // Draws with the same DrawStartScreen the window uses, but into a top-down 32-bit bitmap.
        // Row 0 is then the top row, as in a capture, and the buffer is read as one 32-bit value
        // per pixel with no row padding.
        RECT client{};
        GetClientRect(window, &client);
        void* bits = nullptr;
        ScopedGdiObject<HBITMAP> bitmap(CreateTopDownDib(client.right, client.bottom, &bits));
        ScopedWindowDC windowDC(window);
        ScopedMemoryDC memoryDC(windowDC.Get());
        {
            ScopedSelect selected(memoryDC.Get(), bitmap.Get());
            DrawStartScreen(memoryDC.Get(), client);
            // Flushes batched GDI drawing so the bits are complete before they are copied. The
            // inner block deselects the bitmap first.
            GdiFlush();
        }
        const auto* pixels = static_cast<const uint32_t*>(bits);
        std::vector<uint32_t> result(pixels,
                                     pixels + static_cast<size_t>(client.right) * client.bottom);
        for (uint32_t& pixel : result) {
            // The top byte is cleared so that only the colour channels are compared.
            pixel &= 0x00FFFFFF;
        }
        return result;
    }

    // Covers the client area with black and leaves nothing to repaint, so that only a repaint
    // asked for afterwards brings the start screen back.
    static void PaintBlack() {
        // Without ValidateRect, the black fill would be followed by a repaint of its own. With it,
        // a later capture that matches the start screen proves that the program asked for the
        // repaint.
        RECT client{};
        GetClientRect(window, &client);
        {
            ScopedWindowDC dc(window);
            FillRect(dc.Get(), &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        ValidateRect(window, nullptr);
    }

    static size_t CountDifferent(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        // A length difference counts as that many differing pixels. Vectors of 10 and 12 entries
        // with one mismatch among the first 10 give 2 + 1 = 3.
        size_t different = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            different += a[i] != b[i];
        }
        return different;
    }

    // Answers the next message box of this process from the helper thread.
    static std::function<void()> AnswerBox(BoxSeen& seen) {
        // The lambda captures seen by reference, so the BoxSeen must outlive the helper, which is
        // joined before the tests read it. shown stays false when no box appears within 10 s.
        return [&seen] {
            seen.shown =
                wintest::DismissMessageBox(GetCurrentProcessId(), 10000, &seen.text, &seen.caption);
        };
    }

    static std::wstring folder;
    static HWND window;
    static std::unique_ptr<TextFileOpener> opener;
};

std::wstring LanguageMenuTest::folder;
HWND LanguageMenuTest::window = nullptr;
std::unique_ptr<TextFileOpener> LanguageMenuTest::opener;

TEST_F(LanguageMenuTest, TKeyWritesTheTemplateAsUtf16WithItsMark) {
    // Deleted first, so the file read afterwards can only have come from this key press.
    DeleteFileW(TemplatePath().c_str());
    PressAndRelease('T');
    WaitForTemplateOpened();
    const auto bytes = wintest::ReadFileBytes(TemplatePath());
    ASSERT_TRUE(bytes.has_value()) << "no template in the temporary folder";
    // The whole file equals the built text. Since the file also starts with 0xFF 0xFE, the
    // byte-order mark is part of the text BuildTranslationTemplate returns.
    EXPECT_EQ(*bytes, LittleEndianBytes(BuildTranslationTemplate()));
    const std::string head =
        LittleEndianBytes(u"!!!! Please don't forget !!!! Write in e-mail "
                          u"subject: Strings for: Quillfern 2.82 LNG:xxxx\r\n");
    // Ensures the two substr comparisons below compare real bytes of the file.
    ASSERT_GT(bytes->size(), 2 + head.size());
    EXPECT_EQ(bytes->substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes->substr(2, head.size()), head);
    const std::string tail = LittleEndianBytes(u"92=" + std::u16string(LanguageStrings[1][92]));
    EXPECT_NE(bytes->find(tail), std::string::npos);
}

TEST_F(LanguageMenuTest, OldTemplateHeldOpenIsOverwrittenAndCutWhereTheNewTextEnds) {
    // 400,000 bytes is more than the new template, as asserted below, so a file that was not cut
    // would keep old bytes at its end.
    const std::string old(400000, 'Z');
    ASSERT_TRUE(wintest::WriteFileBytes(TemplatePath(), old));
    // Open elsewhere without delete sharing: the template can't be deleted first.
    const HANDLE held =
        CreateFileW(TemplatePath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileW(TemplatePath().c_str()));

    ExportTranslationTemplate();
    WaitForTemplateOpened();
    const auto bytes = wintest::ReadFileBytes(TemplatePath());
    // The file is read while the handle is still held, so the result reflects the in-place
    // rewrite.
    CloseHandle(held);
    ASSERT_TRUE(bytes.has_value());
    const std::string expected = LittleEndianBytes(BuildTranslationTemplate());
    ASSERT_LT(expected.size(), old.size());
    // Equal sizes show the old tail was cut off, not just overwritten at the front.
    EXPECT_EQ(bytes->size(), expected.size());
    EXPECT_EQ(*bytes, expected);
}

TEST_F(LanguageMenuTest, LOpensThePopupMenuWithEveryNamedLanguage) {
    MenuSnapshot seen;
    bool found = false;
    {
        Helper helper([&] {
            const HWND popup = FindPopupMenu(10000);
            found = popup != nullptr;
            if (!popup) {
                return;
            }
            // MN_GETHMENU asks the popup window for its menu handle. The main thread answers it
            // from inside its menu loop.
            const auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
            seen = Snapshot(menu);
            // Escape closes the menu without a command, so the test can check that nothing
            // changed.
            wintest::SendKey(VK_ESCAPE, true);
            wintest::SendKey(VK_ESCAPE, false);
        });
        // Away from the start screen first: L must bring it back.
        AppState.screenIndex = -3;
        PressAndRelease('L');
        helper.Join();
    }
    PumpMessages(100);
    ASSERT_TRUE(found) << "no popup menu";
    EXPECT_EQ(FindPopupMenu(0), nullptr) << "the menu stayed open";
    // 38 languages, separator, Translate, Load from File, separator.
    ASSERT_EQ(seen.count, 42);
    for (int k = 0; k < 38; ++k) {
        EXPECT_EQ(seen.ids[k], static_cast<UINT>(10 + k)) << k;
        // A left-to-right mark is expected after any name containing right-to-left text, so the
        // share that follows keeps its written order.
        const std::u16string mark = HasRightToLeftText(LanguageNames[k]) ? u"\u200E" : u"";
        EXPECT_EQ(seen.labels[k], ToWide(std::u16string(LanguageNames[k]) + mark + u" / 100 %"))
            << k;
        // Greyed means both bits are set. Only the entry at position 1 is expected greyed, with
        // the reference language current.
        const bool greyed =
            (seen.states[k] & (MF_GRAYED | MF_DISABLED)) == (MF_GRAYED | MF_DISABLED);
        EXPECT_EQ(greyed, k == 1) << k;
    }
    // Positions 39 and 40 found here are the ones ChooseByKeys uses later to reach Translate and
    // Load from File.
    EXPECT_NE(seen.states[38] & MF_SEPARATOR, 0u);
    EXPECT_EQ(seen.ids[39], 1000u);
    EXPECT_EQ(seen.labels[39], L"Translate");
    EXPECT_EQ(seen.ids[40], 1001u);
    EXPECT_EQ(seen.labels[40], L"Load from File (Unicode)");
    EXPECT_NE(seen.states[41] & MF_SEPARATOR, 0u);
    // Dismissed: nothing changed, nothing stored.
    EXPECT_EQ(CurrentLanguage.load(), kReferenceLanguage);
    // With the default of -1, GetPrivateProfileIntW reports a missing key or missing file as -1.
    // SetUp deleted the file, so -1 means nothing was stored.
    EXPECT_EQ(GetPrivateProfileIntW(L"Program", L"lng", -1, SettingsPath.c_str()), -1);
    EXPECT_EQ(AppState.screenIndex, -1);
}

TEST_F(LanguageMenuTest, ALanguagePickedIsStoredAndTheStartScreenRepaintsInIt) {
    // Rendered before the change and the window painted black, so the capture below can only match
    // if the program repainted in the new language.
    const std::vector<uint32_t> english = RenderStartScreen();
    PaintBlack();
    bool chosen = false;
    {
        Helper helper([&] {
            const HWND popup = FindPopupMenu(10000);
            if (!popup) {
                return;
            }
            const auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
            chosen = ChooseByKeys(menu, 0); // German, command 10
        });
        PressAndRelease('L');
        helper.Join();
    }
    PumpMessages(300);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(CurrentLanguage.load(), 0);
    EXPECT_EQ(GetPrivateProfileIntW(L"Program", L"lng", -1, SettingsPath.c_str()), 0);

    const std::vector<uint32_t> german = RenderStartScreen();
    // More than 100 differing pixels ensures the final comparison can tell the two languages
    // apart.
    ASSERT_GT(CountDifferent(german, english), 100u) << "German and English look alike";
    const wintest::Capture shown = wintest::CaptureClient(window);
    EXPECT_EQ(CountDifferent(shown.pixels, german), 0u);
}

TEST_F(LanguageMenuTest, ALanguagePickedKeepsALoadedTranslationFileActive) {
    const std::wstring path = folder + L"\\kept.txt";
    // Holds id 16 only.
    ASSERT_TRUE(wintest::WriteFileBytes(path, "\xFF\xFE" + LittleEndianBytes(u"16=Ecran \r\n")));
    BoxSeen box;
    {
        Helper helper(AnswerBox(box));
        LoadTranslationFile(path);
    }
    ASSERT_TRUE(box.shown);
    ASSERT_TRUE(FileStringsActive.load());
    bool chosen = false;
    {
        Helper helper([&] {
            const HWND popup = FindPopupMenu(10000);
            if (!popup) {
                return;
            }
            const auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
            chosen = ChooseByKeys(menu, 0); // German
        });
        PressAndRelease('L');
        helper.Join();
    }
    PumpMessages(200);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(CurrentLanguage.load(), 0);
    EXPECT_TRUE(FileStringsActive.load());
    // The loaded file still answers lookups after the language change. Id 17, which the file
    // lacks, gives the placeholder rather than the German text.
    EXPECT_EQ(std::u16string(LookupString(16)), u"Ecran ");
    EXPECT_EQ(std::u16string(LookupString(17)), u"str:17?");
}

TEST_F(LanguageMenuTest, TKeyOpensTheTemplateWithTheProgramForTextFiles) {
    wchar_t textClass[64] = {};
    LONG size = sizeof(textClass);
    // The command set by TextFileOpener is used only when .txt maps to the txtfile class, so the
    // test stops here otherwise.
    ASSERT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, L".txt", textClass, &size), ERROR_SUCCESS)
        << "no class for .txt: the test prefix maps it to txtfile (scripts/lib.sh)";
    ASSERT_STREQ(textClass, L"txtfile");
    const std::wstring log = OpenedLog();
    DeleteFileW(log.c_str());

    PressAndRelease('T');
    const std::optional<std::wstring> opened = wintest::WaitForRecordedArguments(log, 10000);
    ASSERT_TRUE(opened.has_value()) << "no program was started for the template";
    const std::wstring& arguments = *opened;
    // The recorder logged the template's full path followed by a newline, so the template was
    // opened by path with the txtfile command.
    EXPECT_EQ(ToUtf16(arguments), ToUtf16(TemplatePath() + L"\n"));
    EXPECT_TRUE(wintest::FileExists(TemplatePath()));
    PumpMessages(300);
}

TEST_F(LanguageMenuTest, TranslateInTheMenuWritesTheTemplate) {
    DeleteFileW(TemplatePath().c_str());
    bool chosen = false;
    {
        Helper helper([&] {
            const HWND popup = FindPopupMenu(10000);
            if (!popup) {
                return;
            }
            const auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
            // Position 39 is Translate, after the 38 languages and the separator.
            chosen = ChooseByKeys(menu, 39);
        });
        PressAndRelease('L');
        helper.Join();
    }
    PumpMessages(100);
    ASSERT_TRUE(chosen);
    WaitForTemplateOpened();
    const auto bytes = wintest::ReadFileBytes(TemplatePath());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, LittleEndianBytes(BuildTranslationTemplate()));
    // Writing the template leaves the current language as it was.
    EXPECT_EQ(CurrentLanguage.load(), kReferenceLanguage);
}

// A translation of the reference strings without ids 16 and 17.
// The part of an entry after its TAB (the native name and the share) in the order it is shown,
// left to right, as the system lays out mixed right-to-left and left-to-right text in the menu's
// font: the logical index of each unit.
std::vector<int> ShownOrder(const std::wstring& label) {
    // Without a TAB, find returns npos, and npos + 1 wraps to 0, so the whole label is used.
    const std::wstring right = label.substr(label.find(L'\t') + 1);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    ScopedWindowDC screen(nullptr);
    // The menu font from the system metrics, selected into the screen DC, so the layout matches
    // the one the menu draws.
    ScopedGdiObject<HFONT> font(CreateFontIndirectW(&metrics.lfMenuFont));
    ScopedSelect selected(screen.Get(), font.Get());
    std::vector<UINT> order(right.size());
    GCP_RESULTSW results{};
    results.lStructSize = sizeof(results);
    results.lpOrder = order.data();
    results.nGlyphs = static_cast<UINT>(right.size());
    if (GetCharacterPlacementW(screen.Get(), right.c_str(), static_cast<int>(right.size()), 0,
                               &results, GCP_REORDER) == 0) {
        // An empty result fails the caller's size assertion.
        return {};
    }
    // lpOrder gives each logical unit its shown position; turn it round.
    std::vector<int> shown(right.size(), -1);
    // Inverts the order. If lpOrder is {1, 2, 0}, logical unit 0 is shown at position 1, and the
    // result is {2, 0, 1}. Positions never filled stay -1, and out-of-range positions are ignored.
    for (size_t logical = 0; logical < order.size(); ++logical) {
        if (order[logical] < shown.size()) {
            shown[order[logical]] = static_cast<int>(logical);
        }
    }
    return shown;
}

TEST_F(LanguageMenuTest, EveryEntryReadsNameSlashSharePercentAlsoForRightToLeftNames) {
    int rightToLeft = 0;
    for (const LanguageMenuItem& item : BuildLanguageMenuItems(kReferenceLanguage)) {
        if (item.separator || item.label.find(u'\t') == std::u16string::npos) {
            continue;
        }
        const std::wstring label = ToWide(item.label);
        SCOPED_TRACE(item.id);
        rightToLeft += HasRightToLeftText(item.label.c_str());
        const std::wstring right = label.substr(label.find(L'\t') + 1);
        const size_t tail = right.find(L" / ");
        ASSERT_NE(tail, std::wstring::npos);
        const std::vector<int> shown = ShownOrder(label);
        ASSERT_EQ(shown.size(), right.size());
        // The name (in whatever order of its own) comes first, then " / 100 %" as written.
        for (size_t at = 0; at < tail; ++at) {
            // Each shown position before the " / " must hold a unit of the name. From the " / "
            // on, each position must hold its own logical unit.
            EXPECT_LT(shown[at], static_cast<int>(tail)) << "position " << at;
        }
        for (size_t at = tail; at < right.size(); ++at) {
            EXPECT_EQ(shown[at], static_cast<int>(at)) << "position " << at;
        }
    }
    EXPECT_EQ(rightToLeft, 3); // Arabic, Hebrew, Persian
}

std::u16string TranslationWithout16And17() {
    std::u16string text = u"LastUpdated=03.MAR.2026\r\n";
    // Id 0 is not written as a number, and the file starts with a LastUpdated line instead. The
    // test below expects only 16 and 17 to be reported as missing. Empty or null reference texts
    // are left out, so they are not counted.
    for (int id = 1; id < kStringSlots; ++id) {
        const char16_t* reference = LanguageStrings[kReferenceLanguage][id];
        if (id != 16 && id != 17 && reference != nullptr && reference[0] != 0) {
            text += FormatDecimal(id) + u"=DE " + reference + u"\r\n";
        }
    }
    return text;
}

TEST_F(LanguageMenuTest, LoadingATranslationFileSwitchesTheLookupAndReportsItsCoverage) {
    const std::wstring path = folder + L"\\de.txt";
    ASSERT_TRUE(
        wintest::WriteFileBytes(path, "\xFF\xFE" + LittleEndianBytes(TranslationWithout16And17())));
    BoxSeen box;
    {
        Helper helper(AnswerBox(box));
        LoadTranslationFile(path);
    }
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.caption, L"Translate");
    // 116 of the reference's 118 non-empty texts.
    EXPECT_EQ(box.text, L"98 %\n\nmiss:\n16=Screen \n17=Window \n");
    EXPECT_TRUE(FileStringsActive.load());
    EXPECT_EQ(std::u16string(LookupString(40)), u"DE " + std::u16string(LanguageStrings[1][40]));
    // An id absent from the active file gives the placeholder "str:<id>?", not the reference text.
    EXPECT_EQ(std::u16string(LookupString(16)), u"str:16?");
}

TEST_F(LanguageMenuTest, AFileWhoseLastLineHasNoLineEndKeepsThatLine) {
    const std::wstring path = folder + L"\\no-final-line-end.txt";
    // No byte-order mark and no final CR LF. The last line must still load, and it must not be
    // listed as missing.
    ASSERT_TRUE(wintest::WriteFileBytes(path, "16=Bildschirm\r\n17=Fenster"));
    BoxSeen box;
    {
        Helper helper(AnswerBox(box));
        LoadTranslationFile(path);
    }
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(std::u16string(LookupString(16)), u"Bildschirm");
    EXPECT_EQ(std::u16string(LookupString(17)), u"Fenster");
    EXPECT_EQ(box.text.find(L"\n17="), std::wstring::npos) << box.text;
}

TEST_F(LanguageMenuTest, LoadFromFileInTheMenuPicksAFileAndRepaints) {
    const std::wstring path = folder + L"\\picked.txt";
    // UTF-8 with its mark, as an editor may save it.
    ASSERT_TRUE(wintest::WriteFileBytes(path, "\xEF\xBB\xBF"
                                              "16=Bildschirm \r\n17=Fenster \r\n"));
    PaintBlack();
    bool chosen = false;
    bool dialog = false;
    BoxSeen box;
    {
        Helper helper([&] {
            const HWND popup = FindPopupMenu(10000);
            if (!popup) {
                return;
            }
            const auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
            // Position 40 is "Load from File (Unicode)".
            chosen = ChooseByKeys(menu, 40);
            if (!chosen) {
                return;
            }
            // "#32770" is the system dialog class, used by the open-file dialog and also by
            // message boxes.
            const HWND picker = wintest::WaitForWindow(GetCurrentProcessId(), L"#32770", 15000);
            dialog = picker != nullptr;
            if (!picker) {
                return;
            }
            // The file-name box of the dialog (a combo box with an edit, or a plain edit).
            HWND name = GetDlgItem(picker, cmb13);
            if (name) {
                const HWND edit = FindWindowExW(name, nullptr, L"Edit", nullptr);
                name = edit ? edit : name;
            } else {
                name = GetDlgItem(picker, edt1);
            }
            SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
            // Posted rather than sent. A send would wait until the main thread finished handling
            // OK, and that handling includes the report box this thread still has to answer.
            PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(picker, IDOK)));
            // Then the report.
            for (int i = 0; i < 100 && IsWindow(picker); ++i) {
                Sleep(50);
            }
            AnswerBox(box)();
        });
        PressAndRelease('L');
        helper.Join();
    }
    PumpMessages(300);
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(dialog) << "no open-file dialog";
    ASSERT_TRUE(box.shown) << "no report";
    EXPECT_EQ(box.caption, L"Translate");
    // 2 of the reference's 118 non-empty texts.
    EXPECT_EQ(box.text.rfind(L"1 %\n\nmiss:\n0=01.JAN.2025\n1=Line %1 of %2: ", 0), 0u) << box.text;
    EXPECT_EQ(std::u16string(LookupString(16)), u"Bildschirm ");
    EXPECT_EQ(std::u16string(LookupString(40)), u"str:40?");
    // The whole window shows the start screen again, now with the file's texts.
    const wintest::Capture shown = wintest::CaptureClient(window);
    // A fresh render with the file's texts matches the window pixel for pixel, so the whole client
    // area was repainted after the load.
    EXPECT_EQ(CountDifferent(shown.pixels, RenderStartScreen()), 0u);
}

TEST_F(LanguageMenuTest, AnUnreadableFileIsReportedAndChangesNoText) {
    // First a loaded file, then two that can't be read: one missing, one locked.
    const std::wstring good = folder + L"\\good.txt";
    ASSERT_TRUE(wintest::WriteFileBytes(good, "\xFF\xFE" + LittleEndianBytes(u"16=Ecran \r\n")));
    const std::wstring locked = folder + L"\\locked.txt";
    ASSERT_TRUE(wintest::WriteFileBytes(locked, "\xFF\xFE" + LittleEndianBytes(u"16=X\r\n")));
    // Opened with no sharing, so the program cannot open the locked file while this handle is
    // held.
    const HANDLE lock = CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);

    // Bigger than any translation: refused as unreadable before it is read.
    const std::wstring huge = folder + L"\\huge.txt";
    {
        const HANDLE file = CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end{};
        // One byte past the limit. SetEndOfFile extends the file with zero bytes.
        end.QuadPart = kMaxTextFileBytes + 1;
        EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
        EXPECT_TRUE(SetEndOfFile(file));
        CloseHandle(file);
    }

    // The message is looked up in the active language; a loaded file answers it alone.
    struct Case {
        std::wstring path;
        bool activeBefore;
        LanguageIndex language;
        std::wstring message;
    };
    const std::wstring english = L"The translation file could not be read:";
    const std::wstring german = L"Die \u00DCbersetzungsdatei konnte nicht gelesen werden:";
    // Each case sets the active language and may first load a good file. A loaded file answers
    // every lookup alone, and it lacks id 72, so the message becomes the placeholder "str:72?".
    const Case cases[] = {
        {folder + L"\\missing.txt", false, kReferenceLanguage, english},
        {locked, false, kReferenceLanguage, english},
        {huge, false, kReferenceLanguage, english},
        {huge, false, 0, german},
        {folder + L"\\missing.txt", true, kReferenceLanguage, L"str:72?"},
        {huge, true, 0, L"str:72?"},
    };
    for (const Case& c : cases) {
        FileStringsActive.store(false);
        CurrentLanguage.store(c.language);
        // With a file loaded first, a failed load must leave that file active.
        if (c.activeBefore) {
            BoxSeen first;
            Helper helper(AnswerBox(first));
            LoadTranslationFile(good);
            helper.Join();
            ASSERT_TRUE(first.shown);
        }
        const char16_t* before = LookupString(16);
        BoxSeen box;
        {
            Helper helper(AnswerBox(box));
            LoadTranslationFile(c.path);
        }
        ASSERT_TRUE(box.shown);
        EXPECT_EQ(box.caption, L"Translate");
        EXPECT_EQ(box.text, c.message + L"\n" + c.path);
        EXPECT_EQ(FileStringsActive.load(), c.activeBefore);
        // The same pointer, not just equal text, shows that no string table was replaced.
        EXPECT_EQ(LookupString(16), before);
        EXPECT_EQ(std::u16string(LookupString(16)),
                  c.activeBefore ? u"Ecran " : std::u16string(LanguageStrings[c.language][16]));
    }
    CloseHandle(lock);
    CurrentLanguage.store(kReferenceLanguage);
    std::u16string text = u"old";
    // On failure the output string is emptied, not left holding "old".
    EXPECT_FALSE(ReadTextFile(huge, text));
    EXPECT_TRUE(text.empty());

    // At the limit itself the file is still read (its zero bytes are dropped).
    const HANDLE file = CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end{};
    end.QuadPart = kMaxTextFileBytes;
    EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
    text = u"old";
    // Exactly at the limit the file is read. Its content is all zero bytes, which are dropped,
    // leaving an empty text.
    EXPECT_TRUE(ReadTextFile(huge, text));
    EXPECT_TRUE(text.empty());
    DeleteFileW(huge.c_str());
}

// A zero inside the file ended the loaded text there; the lines after it must load too.
TEST_F(LanguageMenuTest, ATranslationFileWithAZeroKeepsTheLinesAfterIt) {
    const std::string files[] = {
        "\xFF\xFE" + LittleEndianBytes(std::u16string(u"16=Ecran\0 \r\n17=Fen\0etre\r\n", 25)),
        std::string("16=Ecran\0 \r\n17=Fen\0etre\r\n", 25),
    };
    for (const std::string& bytes : files) {
        const std::wstring path = folder + L"\\zero.txt";
        ASSERT_TRUE(wintest::WriteFileBytes(path, bytes));
        BoxSeen box;
        {
            Helper helper(AnswerBox(box));
            LoadTranslationFile(path);
        }
        ASSERT_TRUE(box.shown);
        // The zeros are dropped rather than ending the text, so "Fen" and "etre" join and id 17
        // still loads.
        EXPECT_EQ(std::u16string(LookupString(16)), u"Ecran ");
        EXPECT_EQ(std::u16string(LookupString(17)), u"Fenetre");
    }
}

TEST_F(LanguageMenuTest, ReadTextFileDecodesWholeFiles) {
    std::string longUtf8 = "\xEF\xBB\xBF";
    // The 3-byte mark plus 1,020 'a' make 1,023 bytes. The letter's three bytes then sit at
    // offsets 1,023 to 1,025, across the 1,024-byte mark, and must still decode as one unit.
    longUtf8.resize(1023, 'a');
    longUtf8 += "\xE0\xB8\xA0z"; // a Thai letter at byte 1,023
    // 0x80 and 0x9C differ between the usual code pages and Latin-1; none is valid UTF-8.
    const std::string ansiBytes = "16=Ecran \xC9\xE8 \x80 \x9C\r\n";
    wchar_t ansiWide[32] = {};
    // The expected text is decoded with the active code page at run time, so the case holds
    // whatever that code page is.
    const int ansiUnits = MultiByteToWideChar(CP_ACP, 0, ansiBytes.data(),
                                              static_cast<int>(ansiBytes.size()), ansiWide, 32);
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;
    };
    // Besides the encodings, these cases cover an odd-length UTF-16 file, an empty file that still
    // reads successfully, and zero units or bytes that are dropped without cutting off the lines
    // after them.
    const Case cases[] = {
        {"UTF-16 LE", "\xFF\xFE" + LittleEndianBytes(u"16=\u0415\u043A\u0440\u0430\u043D\r\n"),
         u"16=\u0415\u043A\u0440\u0430\u043D\r\n"},
        {"UTF-16 LE, odd length", "\xFF\xFE" + LittleEndianBytes(u"16=A") + "\n", u"16=A\n"},
        {"UTF-8 with mark",
         "\xEF\xBB\xBF"
         "16=\xC3\x89"
         "cran\r\n",
         u"16=\u00C9cran\r\n"},
        {"UTF-8, letter at byte 1,023", longUtf8, std::u16string(1020, u'a') + u"\u0E20z"},
        {"ANSI", ansiBytes, ToUtf16(std::wstring(ansiWide, static_cast<size_t>(ansiUnits)))},
        {"empty", "", u""},
        {"UTF-16 LE with a zero unit",
         "\xFF\xFE" + LittleEndianBytes(std::u16string(u"16=A\0\r\n17=B\r\n", 13)),
         u"16=A\r\n17=B\r\n"},
        {"ANSI with a zero byte",
         std::string("16=A\r\n\0"
                     "17=B\r\n",
                     13),
         u"16=A\r\n17=B\r\n"},
    };
    for (const Case& c : cases) {
        const std::wstring path = folder + L"\\read.txt";
        ASSERT_TRUE(wintest::WriteFileBytes(path, c.bytes)) << c.name;
        std::u16string text = u"old";
        EXPECT_TRUE(ReadTextFile(path, text)) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
    std::u16string text = u"old";
    // A missing file fails and empties the output, as an oversized file does.
    EXPECT_FALSE(ReadTextFile(folder + L"\\missing.txt", text));
    EXPECT_TRUE(text.empty());
}

} // namespace
