// Ctrl shortcuts that exist only while the Sinclair keyboard emulation is not in force: Ctrl
// is symbol shift then. The editor area and the main window each keep their actions' set.
#pragma once

#include <QAction>
#include <QKeySequence>

#include <utility>
#include <vector>

namespace qw {

class TCtrlShortcuts {
public:
    // Gives the action its shortcut and remembers it when it uses Ctrl.
    void Add(QAction* action, const QKeySequence& shortcut) {
        const bool ctrl = !shortcut.isEmpty() && (shortcut[0].keyboardModifiers() & Qt::ControlModifier);
        action->setShortcut(ctrl && !on_ ? QKeySequence() : shortcut);
        if (ctrl) actions_.emplace_back(action, shortcut);
    }
    bool On() const { return on_; }
    // Gives the shortcuts back or takes them away; nothing happens while the state stays.
    void SetOn(bool on) {
        if (on == on_) return;
        on_ = on;
        for (const auto& [action, shortcut] : actions_) action->setShortcut(on ? shortcut : QKeySequence());
    }

private:
    std::vector<std::pair<QAction*, QKeySequence>> actions_;
    bool on_ = true;
};

}  // namespace qw
