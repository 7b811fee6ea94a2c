#include "gui/keyrepeat.h"

namespace qw {

TKeyRepeatTracker::TKeyRepeatTracker(TClock clock) : clock_(std::move(clock)) {}

std::chrono::steady_clock::time_point TKeyRepeatTracker::now() const {
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void TKeyRepeatTracker::Press(int code) {
    if (code < 0 || code >= keyCount) return;
    down_[code] = true;
    lastPress_[code] = now();
}

void TKeyRepeatTracker::Release(int code) {
    if (code < 0 || code >= keyCount) return;
    down_[code] = false;
}

void TKeyRepeatTracker::ReleaseAll() { down_.fill(false); }

bool TKeyRepeatTracker::IsDown(int code) const { return code >= 0 && code < keyCount && down_[code]; }

bool TKeyRepeatTracker::ShouldStopPainting() const {
    const auto time = now();
    for (int code = 0; code < keyCount; ++code) {
        if (down_[code] && time - lastPress_[code] < recentPress) return true;
    }
    return false;
}

int TrackedKeyCode(int qtKey) {
    if (qtKey >= 0 && qtKey < 256) return qtKey;
    // Qt's special keys: 0x01000000 + a small number (Escape 0x00, arrows 0x12..0x15, Shift
    // 0x20, F1 0x30, ...).
    const int low = qtKey & 0x3F;
    return low < 32 ? low : 128 + (low - 32);
}

int SelectionScrollDelta(int pointer, int size, int margin) {
    if (pointer < margin) return pointer - margin;
    if (pointer >= size - margin) return pointer - (size - margin) + 1;
    return 0;
}

}  // namespace qw
