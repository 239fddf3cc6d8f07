/*
 * Checks the key-to-command logic without a window. Each test builds KeyDownHandlers from lambdas
 * that report a chosen set of held keys and a chosen left-Alt state, and that record which keys
 * were asked and which commands ran. The table test runs RunKeyDown over single keys, pairs,
 * repeats and releases, and compares the commands run and the value returned. Separate tests pin
 * the order in which keys are asked, check that each command runs before the next key is asked,
 * and check that key-up looks only at the released key.
 */
#include "app/KeyCommands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Repeat count 1 sits in the low bits. Bit 30 (key already down) and bit 31 (key being released)
// pick the class: kFirst clears both, kRepeat sets bit 30, kRelease sets both.
constexpr uint32_t kFirst = 0x00000001;
constexpr uint32_t kRepeat = 0x40000001;
constexpr uint32_t kRelease = 0xC0000001;

// One row of the table. held lists the keys isKeyDown reports as down, expected is the exact
// sequence of commands passed to run, and result is RunKeyDown's return value.
struct KeyDownCase {
    const char* name;
    std::set<int> held;
    bool leftAlt;
    uint32_t lParam;
    std::vector<KeyCommand> expected;
    int32_t result;
};

// Prints commands as their enum numbers, so a failing row shows what ran; for example, Quit then
// OpenMakerPage prints "0 1 ".
std::string Describe(const std::vector<KeyCommand>& commands) {
    std::string text;
    for (KeyCommand command : commands) {
        text += std::to_string(static_cast<int>(command)) + " ";
    }
    return text;
}

// Bit 31 decides release whatever bit 30 holds: 0x80000001 and 0xC0000001 both classify as
// Release.
TEST(KeyCommands, ClassifiesByTheTwoTopBits) {
    EXPECT_EQ(ClassifyKeyDown(0x00000001), KeyPressClass::FirstPress);
    EXPECT_EQ(ClassifyKeyDown(0x40000001), KeyPressClass::Repeat);
    EXPECT_EQ(ClassifyKeyDown(0x80000001), KeyPressClass::Release);
    EXPECT_EQ(ClassifyKeyDown(0xC0000001), KeyPressClass::Release);
}

TEST(KeyCommands, KeyDownSequenceTable) {
    using K = KeyCommand;
    // The pair rows show where the table stops. A later key held with an earlier ending key never
    // runs, as with X before F11. A non-ending Esc, Enter or Backspace lets the later key run too.
    // The Shift row holds 0x10, which has no entry in the table, so it changes nothing.
    const KeyDownCase cases[] = {
        {"nothing held", {}, false, kFirst, {}, 0},
        {"Esc", {Vk::Escape}, false, kFirst, {K::Quit}, 0},
        {"Esc repeat acts once", {Vk::Escape}, false, kRepeat, {}, 0},
        {"release does nothing", {Vk::Escape}, false, kRelease, {}, 0},
        {"Esc and Enter together",
         {Vk::Escape, Vk::Return},
         false,
         kFirst,
         {K::Quit, K::OpenMakerPage},
         0},
        {"Backspace then F1 in order",
         {Vk::Back, Vk::F1},
         false,
         kFirst,
         {K::ScreenIndexBack, K::ShowStartScreen},
         0},
        {"T gives result 1", {Vk::T}, false, kFirst, {K::ExportTranslationTemplate}, 1},
        {"Shift while T is held", {0x10, Vk::T}, false, kFirst, {K::ExportTranslationTemplate}, 1},
        {"X ends the tests before F11", {Vk::X, Vk::F11}, false, kFirst, {K::None}, 0},
        {"F1 ends before T", {Vk::F1, Vk::T}, false, kFirst, {K::ShowStartScreen}, 0},
        {"F11", {Vk::F11}, false, kFirst, {K::ToggleFullScreen}, 0},
        {"F11 ends before D", {Vk::F11, Vk::D}, false, kFirst, {K::ToggleFullScreen}, 0},
        {"D", {Vk::D}, false, kFirst, {K::RemoveProgram}, 0},
        {"D ends before C", {Vk::D, Vk::C}, false, kFirst, {K::RemoveProgram}, 0},
        {"C", {Vk::C}, false, kFirst, {K::OpenTouchCalibration}, 0},
        {"I", {Vk::I}, false, kFirst, {K::ToggleTouchReadout}, 0},
        {"R", {Vk::R}, false, kFirst, {K::WriteTouchReport}, 0},
        {"C ends before I", {Vk::C, Vk::I}, false, kFirst, {K::OpenTouchCalibration}, 0},
        {"F11 keeps its meaning with I held",
         {Vk::I, Vk::F11},
         false,
         kFirst,
         {K::ToggleFullScreen},
         0},
        {"I ends before R", {Vk::I, Vk::R}, false, kFirst, {K::ToggleTouchReadout}, 0},
        {"I repeat acts once", {Vk::I}, false, kRepeat, {}, 0},
        {"G", {Vk::G}, false, kFirst, {K::CoverageGridKey}, 0},
        {"H", {Vk::H}, false, kFirst, {K::GhostWatchKey}, 0},
        {"A", {Vk::A}, false, kFirst, {K::AccuracyCheckKey}, 0},
        {"R ends before G", {Vk::R, Vk::G}, false, kFirst, {K::WriteTouchReport}, 0},
        {"I keeps its meaning with H held",
         {Vk::H, Vk::I},
         false,
         kFirst,
         {K::ToggleTouchReadout},
         0},
        {"G ends before H", {Vk::G, Vk::H}, false, kFirst, {K::CoverageGridKey}, 0},
        {"H ends before A", {Vk::H, Vk::A}, false, kFirst, {K::GhostWatchKey}, 0},
        {"C keeps its meaning with A held",
         {Vk::A, Vk::C},
         false,
         kFirst,
         {K::OpenTouchCalibration},
         0},
        {"Esc does not end: G still runs",
         {Vk::Escape, Vk::G},
         false,
         kFirst,
         {K::Quit, K::CoverageGridKey},
         0},
        {"A repeat acts once", {Vk::A}, false, kRepeat, {}, 0},
        {"S", {Vk::S}, false, kFirst, {K::LineCheckKey}, 0},
        {"A ends before S", {Vk::A, Vk::S}, false, kFirst, {K::AccuracyCheckKey}, 0},
        {"G keeps its meaning with S held", {Vk::S, Vk::G}, false, kFirst, {K::CoverageGridKey}, 0},
        {"S repeat acts once", {Vk::S}, false, kRepeat, {}, 0},
        {"W", {Vk::W}, false, kFirst, {K::OpenTouchSettings}, 0},
        {"W repeat acts once", {Vk::W}, false, kRepeat, {}, 0},
        {"A ends before W", {Vk::A, Vk::W}, false, kFirst, {K::AccuracyCheckKey}, 0},
        {"I keeps its meaning with W held",
         {Vk::W, Vk::I},
         false,
         kFirst,
         {K::ToggleTouchReadout},
         0},
        {"F11 keeps its meaning with W held",
         {Vk::W, Vk::F11},
         false,
         kFirst,
         {K::ToggleFullScreen},
         0},
        {"Esc does not end: W still runs",
         {Vk::Escape, Vk::W},
         false,
         kFirst,
         {K::Quit, K::OpenTouchSettings},
         0},
        {"S ends before W", {Vk::S, Vk::W}, false, kFirst, {K::LineCheckKey}, 0},
        {"Esc does not end: R still runs",
         {Vk::Escape, Vk::R},
         false,
         kFirst,
         {K::Quit, K::WriteTouchReport},
         0},
        {"Esc does not end: C still runs",
         {Vk::Escape, Vk::C},
         false,
         kFirst,
         {K::Quit, K::OpenTouchCalibration},
         0},
        {"Enter does not end: C still runs",
         {Vk::Return, Vk::C},
         false,
         kFirst,
         {K::OpenMakerPage, K::OpenTouchCalibration},
         0},
        {"left Alt quits", {}, true, kFirst, {K::Quit}, 1},
        {"left Alt quits on a repeat", {Vk::F11}, true, kRepeat, {K::Quit}, 1},
        {"left Alt wins over every key", {Vk::T, Vk::D}, true, kFirst, {K::Quit}, 1},
        {"F2 and L are key-up keys", {Vk::F2, Vk::L}, false, kFirst, {}, 0},
    };
    for (const KeyDownCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<KeyCommand> ran;
        std::vector<int> asked;
        // The stubs capture the current row, so each pass reads that row's held set and left-Alt
        // flag.
        const KeyDownHandlers handlers{
            [&] { return c.leftAlt; },
            [&](int vk) {
                asked.push_back(vk);
                return c.held.count(vk) != 0;
            },
            [&](KeyCommand command) { ran.push_back(command); },
        };
        EXPECT_EQ(RunKeyDown(c.lParam, handlers), c.result);
        // Compared as a sequence, so order and duplicates count. X's row expects None, because
        // RunKeyDown calls run for every held key in the table, None included.
        EXPECT_EQ(ran, c.expected) << "ran: " << Describe(ran);
        // With left Alt held, or on a repeat or release, RunKeyDown returns before its loop, so no
        // key may have been asked.
        if (c.leftAlt || c.lParam != kFirst) {
            EXPECT_TRUE(asked.empty());
        }
    }
}

TEST(KeyCommands, KeysAreAskedInTheirFixedOrder) {
    std::vector<int> asked;
    const KeyDownHandlers handlers{
        [] { return false; },
        [&](int vk) {
            asked.push_back(vk);
            return false;
        },
        [](KeyCommand) {},
    };
    // No key is held, so every step's key is asked once in table order and nothing runs.
    RunKeyDown(kFirst, handlers);
    const std::vector<int> order = {Vk::Escape, Vk::Return, Vk::Back, Vk::F1, Vk::T, Vk::X,
                                    Vk::F11,    Vk::D,      Vk::C,    Vk::I,  Vk::R, Vk::G,
                                    Vk::H,      Vk::A,      Vk::S,    Vk::W};
    EXPECT_EQ(asked, order);
}

TEST(KeyCommands, EachCommandRunsBeforeTheNextKeyIsAsked) {
    // Esc's quit must be posted before Enter is tested, as the keys' state is read live.
    std::vector<std::string> events;
    const KeyDownHandlers handlers{
        [] { return false; },
        [&](int vk) {
            events.push_back("ask " + std::to_string(vk));
            return vk == Vk::Escape || vk == Vk::Return;
        },
        [&](KeyCommand command) {
            events.push_back("run " + std::to_string(static_cast<int>(command)));
        },
    };
    RunKeyDown(kFirst, handlers);
    // Both held keys let the tests go on, so the other fourteen keys are asked afterwards as well.
    // Only the first four events are checked: 27 and 13 are the codes of Esc and Enter, 0 and 1
    // those of Quit and OpenMakerPage.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0], "ask 27");
    EXPECT_EQ(events[1], "run 0");
    EXPECT_EQ(events[2], "ask 13");
    EXPECT_EQ(events[3], "run 1");
}

TEST(KeyCommands, KeyUpLooksOnlyAtTheReleasedKey) {
    EXPECT_EQ(KeyUpCommand(Vk::F2), KeyCommand::StartSpeedTest);
    EXPECT_EQ(KeyUpCommand(Vk::L), KeyCommand::ShowLanguageMenu);
    // 0 and every key-down key tried here give None, so releasing them runs nothing.
    for (int vk :
         {Vk::Escape, Vk::F1, Vk::F11, Vk::T, Vk::D, Vk::G, Vk::H, Vk::A, Vk::S, Vk::W, 0}) {
        EXPECT_EQ(KeyUpCommand(vk), KeyCommand::None) << vk;
    }
}

} // namespace
