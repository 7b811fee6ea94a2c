#include "platform/qsettingsstore.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace qw {
namespace {

// How much of a restored window a screen must show for the window to stay where it was.
constexpr int kMinVisibleSize = 32;

QString keyOf(const std::string& key) { return QString::fromStdString(key); }

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        default:
            return false;
    }
}

bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
}

// A whole number in the int range from a number or a decimal text.
bool toInt(const QVariant& value, int& result) {
    bool ok = false;
    qlonglong number = 0;
    if (isNumber(value))
        number = value.toLongLong(&ok);
    else if (isText(value))
        number = value.toString().trimmed().toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return false;
    result = static_cast<int>(number);
    return true;
}

}  // namespace

bool TQSettingsStore::ReadBool(const std::string& key, bool& value) const {
    const QVariant stored = settings_.value(keyOf(key));
    if (stored.typeId() == QMetaType::Bool) {
        value = stored.toBool();
        return true;
    }
    if (isText(stored)) {
        const QString text = stored.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            value = true;
            return true;
        }
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            value = false;
            return true;
        }
    }
    int number = 0;
    if (!toInt(stored, number)) return false;
    value = number != 0;
    return true;
}

bool TQSettingsStore::ReadInt(const std::string& key, int& value) const {
    return toInt(settings_.value(keyOf(key)), value);
}

bool TQSettingsStore::ReadString(const std::string& key, std::string& value) const {
    const QVariant stored = settings_.value(keyOf(key));
    if (stored.typeId() == QMetaType::QStringList) {
        // An INI value with unquoted commas reads as a list: it was one text.
        value = stored.toStringList().join(QStringLiteral(", ")).toStdString();
        return true;
    }
    if (!isText(stored) && !isNumber(stored)) return false;
    value = stored.toString().toStdString();
    return true;
}

void TQSettingsStore::WriteBool(const std::string& key, bool value) { settings_.setValue(keyOf(key), value); }

void TQSettingsStore::WriteInt(const std::string& key, int value) { settings_.setValue(keyOf(key), value); }

void TQSettingsStore::WriteString(const std::string& key, const std::string& value) {
    settings_.setValue(keyOf(key), QString::fromStdString(value));
}

void TQSettingsStore::Remove(const std::string& key) { settings_.remove(keyOf(key)); }

TWindowPlacement WindowPlacementOf(const QWidget& window) {
    TWindowPlacement placement;
    if (window.isMinimized())
        placement.state = 1;
    else if (window.isMaximized())
        placement.state = 2;
    QRect rect = window.geometry();
    if (placement.state != 0 && window.normalGeometry().isValid()) rect = window.normalGeometry();
    placement.left = rect.left();
    placement.top = rect.top();
    placement.width = rect.width();
    placement.height = rect.height();
    return placement;
}

void ApplyWindowPlacement(QWidget& window, const TWindowPlacement& placement) {
    if (placement.width <= 0 || placement.height <= 0) return;
    QRect rect(placement.left, placement.top, placement.width, placement.height);
    const int needWidth = std::min(kMinVisibleSize, rect.width());
    const int needHeight = std::min(kMinVisibleSize, rect.height());
    const QList<QScreen*> screens = QGuiApplication::screens();
    const bool shown = std::any_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
        const QRect seen = screen->availableGeometry().intersected(rect);
        return seen.width() >= needWidth && seen.height() >= needHeight;
    });
    if (!shown) {
        if (const QScreen* primary = QGuiApplication::primaryScreen()) {
            const QRect area = primary->availableGeometry();
            rect.setSize(rect.size().boundedTo(area.size()));
            rect.moveTopLeft(area.topLeft());
        }
    }
    Qt::WindowStates states = window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    window.setWindowState(states);
    window.setGeometry(rect);
    if (placement.state == 1) states |= Qt::WindowMinimized;
    if (placement.state == 2) states |= Qt::WindowMaximized;
    window.setWindowState(states);
}

void WriteToolbarState(TSettingsStore& store, THostingMode mode, const QMainWindow& window) {
    store.WriteString(ToolbarSettingsGroup(mode) + "State", window.saveState().toBase64().toStdString());
}

bool ReadToolbarState(const TSettingsStore& store, THostingMode mode, QMainWindow& window) {
    std::string text;
    if (!store.ReadString(ToolbarSettingsGroup(mode) + "State", text) || text.empty()) return false;
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    return window.restoreState(*decoded);
}

}  // namespace qw
