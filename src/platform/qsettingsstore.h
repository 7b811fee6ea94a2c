// The settings store of the program: QSettings under the organisation "Tarnhollow" and the
// application "Quillwork_Second_Edition"; and saving and restoring window placements and the
// main window's toolbars.
#pragma once

#include <QSettings>

#include <string>

#include "editor/settings.h"

class QMainWindow;
class QWidget;

namespace qw {

inline constexpr const char* kSettingsOrganisation = "Tarnhollow";
inline constexpr const char* kSettingsApplication = "Quillwork_Second_Edition";

// A TSettingsStore over a QSettings, which must outlive it. Values written keep their type
// (bool, int, string); since text formats such as INI files give every value back as text,
// reading converts: a boolean from "true"/"false"/"1"/"0" (any case) or a number, an integer
// from a whole decimal number in the int range, a string from text (a list read from an INI
// file is joined with ", ") or a number.
class TQSettingsStore : public TSettingsStore {
public:
    explicit TQSettingsStore(QSettings& settings) : settings_(settings) {}

    bool ReadBool(const std::string& key, bool& value) const override;
    bool ReadInt(const std::string& key, int& value) const override;
    bool ReadString(const std::string& key, std::string& value) const override;

    void WriteBool(const std::string& key, bool value) override;
    void WriteInt(const std::string& key, int value) override;
    void WriteString(const std::string& key, const std::string& value) override;
    void Remove(const std::string& key) override;

private:
    QSettings& settings_;
};

// A top-level window's placement: its state (1 minimized, 2 maximized, else 0) and its normal
// rectangle (the one it returns to from minimized or maximized).
TWindowPlacement WindowPlacementOf(const QWidget& window);

// Gives the window the placement's rectangle and state. A placement without area is ignored;
// a rectangle that no screen shows enough of (a screen since removed) is moved to the top left
// of the primary screen, and shrunk to it when larger.
void ApplyWindowPlacement(QWidget& window, const TWindowPlacement& placement);

// The toolbar positions of a main window, as Qt's own state data (base64 text) under the
// hosting mode's "Settings/Bars" group. Restoring is false, changing nothing, when nothing is
// stored or the data is not a state Qt accepts.
void WriteToolbarState(TSettingsStore& store, THostingMode mode, const QMainWindow& window);
bool ReadToolbarState(const TSettingsStore& store, THostingMode mode, QMainWindow& window);

}  // namespace qw
