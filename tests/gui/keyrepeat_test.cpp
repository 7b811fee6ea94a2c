#include "gui/keyrepeat.h"

#include <Qt>

#include <gtest/gtest.h>

#include <set>

namespace qw {
namespace {

using namespace std::chrono_literals;

// A clock the test moves by hand.
struct TManualClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    TKeyRepeatTracker::TClock function() {
        return [this] { return now; };
    }
};

TEST(KeyRepeat, HeldKeyStopsPaintingForOneSecondAfterItsLastPress) {
    TManualClock clock;
    TKeyRepeatTracker keys(clock.function());
    EXPECT_FALSE(keys.ShouldStopPainting());

    keys.Press('A');
    EXPECT_TRUE(keys.IsDown('A'));
    EXPECT_TRUE(keys.ShouldStopPainting());
    clock.now += 999ms;
    EXPECT_TRUE(keys.ShouldStopPainting());
    clock.now += 1ms;  // a full second without a new press: held, but not repeating
    EXPECT_FALSE(keys.ShouldStopPainting());

    keys.Press('A');  // a repeat renews the time
    clock.now += 500ms;
    EXPECT_TRUE(keys.ShouldStopPainting());
    keys.Release('A');
    EXPECT_FALSE(keys.IsDown('A'));
    EXPECT_FALSE(keys.ShouldStopPainting());
}

TEST(KeyRepeat, AnyOfSeveralKeysCounts) {
    TManualClock clock;
    TKeyRepeatTracker keys(clock.function());
    keys.Press(16);  // shift, held long
    clock.now += 2s;
    EXPECT_FALSE(keys.ShouldStopPainting());
    keys.Press('K');
    EXPECT_TRUE(keys.ShouldStopPainting());
    keys.Release('K');
    EXPECT_FALSE(keys.ShouldStopPainting());
    EXPECT_TRUE(keys.IsDown(16));
    keys.Press(200);
    keys.ReleaseAll();
    EXPECT_FALSE(keys.IsDown(16));
    EXPECT_FALSE(keys.IsDown(200));
    EXPECT_FALSE(keys.ShouldStopPainting());
}

TEST(KeyRepeat, CodesOutsideTheTableAreIgnored) {
    TManualClock clock;
    TKeyRepeatTracker keys(clock.function());
    for (int code : {-1, 256, 0x01000012}) {
        keys.Press(code);
        EXPECT_FALSE(keys.IsDown(code)) << code;
        keys.Release(code);
    }
    EXPECT_FALSE(keys.ShouldStopPainting());
    keys.Press(255);
    EXPECT_TRUE(keys.ShouldStopPainting());
}

TEST(KeyRepeat, QtKeysMapToDistinctCodesBelow256) {
    EXPECT_EQ(TrackedKeyCode(Qt::Key_A), 'A');
    EXPECT_EQ(TrackedKeyCode(Qt::Key_Space), ' ');
    EXPECT_EQ(TrackedKeyCode(Qt::Key_sterling), 0xA3);
    const int special[] = {Qt::Key_Escape, Qt::Key_Tab,  Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Enter,
                           Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Home,    Qt::Key_End,    Qt::Key_Left,
                           Qt::Key_Up,     Qt::Key_Right, Qt::Key_Down,     Qt::Key_PageUp, Qt::Key_PageDown,
                           Qt::Key_Shift,  Qt::Key_Control, Qt::Key_Alt,    Qt::Key_CapsLock, Qt::Key_F1,
                           Qt::Key_F10};
    std::set<int> codes;
    for (int key : special) {
        const int code = TrackedKeyCode(key);
        EXPECT_GE(code, 0);
        EXPECT_LT(code, 256);
        // Not the code of a printable Latin-1 key.
        EXPECT_FALSE((code >= 0x20 && code <= 0x7E) || code >= 0xA0) << std::hex << key;
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), std::size(special));
}

struct TScrollCase {
    int pointer, size, expected;
};

class ScrollDelta : public ::testing::TestWithParam<TScrollCase> {};

TEST_P(ScrollDelta, IsTheDistancePastTheMargin) {
    const auto& c = GetParam();
    EXPECT_EQ(SelectionScrollDelta(c.pointer, c.size, 5), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Edges, ScrollDelta,
                         ::testing::Values(TScrollCase{50, 100, 0},     // middle
                                           TScrollCase{5, 100, 0},      // just inside the top margin
                                           TScrollCase{4, 100, -1},     // in the margin
                                           TScrollCase{0, 100, -5},     // on the edge
                                           TScrollCase{-20, 100, -25},  // beyond it
                                           TScrollCase{94, 100, 0},     // just inside the bottom margin
                                           TScrollCase{95, 100, 1},     // in the margin
                                           TScrollCase{99, 100, 5},     // last pixel
                                           TScrollCase{119, 100, 25})); // beyond

}  // namespace
}  // namespace qw
