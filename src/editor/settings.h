// The editor's persistent settings: their values with defaults, the list of last used files,
// and reading and writing them through a key/value store (QSettings in the program, a map in
// tests). The store's key depends on how the editor was started, so that the standalone
// editor, the editing dialog of another tool and the launcher's editor keep separate settings.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qw {

// How the editor was started.
enum class THostingMode { hm_normal, hm_dialog, hm_launcher };

// Layout size of toolbars, menus and status fonts.
enum class TIconScaling { is_small, is_medium, is_large };

// A window's saved rectangle and state (0 normal, 1 minimized, 2 maximized).
struct TWindowPlacement {
    int state = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The names under which the three windows keep their placement.
inline constexpr const char* kMainWindowName = "MainWindow";
inline constexpr const char* kFileWindowName = "FileWindow";
inline constexpr const char* kKeyboardWindowName = "KeyboardWindow";

// The files last opened or saved, newest first, at most ten, without repeats.
class TLastUsedFiles {
public:
    static constexpr std::size_t kMaximum = 10;

    const std::vector<std::string>& Paths() const { return paths_; }
    bool Empty() const { return paths_.empty(); }
    // Puts the path at the top (moving it there when listed); empty paths are ignored.
    void Add(const std::string& path) {
        if (path.empty()) return;
        paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
        paths_.insert(paths_.begin(), path);
        if (paths_.size() > kMaximum) paths_.resize(kMaximum);
    }
    void Clear() { paths_.clear(); }
    // Replaces the list (as read from the settings), oldest last; empty entries are skipped.
    void Assign(const std::vector<std::string>& paths) {
        paths_.clear();
        for (auto it = paths.rbegin(); it != paths.rend(); ++it) Add(*it);
    }

private:
    std::vector<std::string> paths_;
};

// Every persistent value with its default.
struct TEditorSettings {
    bool replaceTokensAtEditing = true;
    bool forceLetterMode = false;
    bool useSinclairFont = false;
    bool showRasterJumpsFor8x8Blocks = false;
    bool emulateSinclairKeyboard = true;
    int widenessFactor = 0;   // 0 = "* 1.5", 1 = "* 2"
    int smallnessFactor = 0;  // 0 = "* 0.67", 1 = "* 0.5"
    int autoNumerateIncrementTextMode = 1;
    int autoNumerateIncrementBasicMode = 10;
    int numeratorStartTextMode = 1;
    int numeratorStartBasicMode = 10;
    TIconScaling iconScaling = TIconScaling::is_small;
    int undoRange = 20;
    std::string standardTextFontName = "Arial";
    int standardTextFontHeight = 16;
    std::string standardBasicFontName = "Courier New";
    int standardBasicFontHeight = 16;
    bool implodeTzxGroups = true;
    bool useWindowsCursor = false;
    int zoom = 1;
    TLastUsedFiles lastUsedFiles;
    // Placements by window name; a window without an entry keeps its position.
    std::map<std::string, TWindowPlacement> windows;
};

}  // namespace qw
