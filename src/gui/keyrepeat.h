// The window's record of held keys, for painting while a key repeats: when any key is down and
// was last pressed less than a second ago, a paint started when the window is idle stops after
// the caret line, so that typing with a held key redraws only that line.
#pragma once

#include <array>
#include <chrono>
#include <functional>

namespace qw {

class TKeyRepeatTracker {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr int keyCount = 256;
    static constexpr std::chrono::milliseconds recentPress{1000};

    // The clock is injectable for tests; the default is the steady clock.
    explicit TKeyRepeatTracker(TClock clock = {});

    // Key codes below 256 are recorded; others are ignored.
    void Press(int code);
    void Release(int code);
    // Forgets every held key (the window lost the focus and will not see their release).
    void ReleaseAll();

    bool IsDown(int code) const;
    // Whether painting should stop before the next line after the caret line.
    bool ShouldStopPainting() const;

private:
    std::chrono::steady_clock::time_point now() const;

    TClock clock_;
    std::array<bool, keyCount> down_{};
    std::array<std::chrono::steady_clock::time_point, keyCount> lastPress_{};
};

// The key code below 256 that the tracker records for a Qt key: Latin-1 keys keep their code;
// the special keys (0x01000000 and up) are folded into the codes 0..31 and 128..159, which no
// Latin-1 key uses.
int TrackedKeyCode(int qtKey);

// How far the selection scroll timer scrolls along one axis: the pointer's distance past the
// margin inside an edge of the paint box (negative towards the start), 0 inside the margins.
int SelectionScrollDelta(int pointer, int size, int margin = 5);

}  // namespace qw
