#include "links/siblings.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <array>

namespace qw {
namespace {

constexpr std::array<TSiblingTool, kSiblingCount> kSiblings = {{
    {"Wayfarn    ", "Wayfarn", "wayfarn"},
    {"Brickmere    ", "Brickmere", "brickmere"},
    {"Glimmerd    ", "Glimmerd", "glimmerd"},
    {"Colourcrafter    ", "Colourcrafter", "colourcrafter"},
    {"Quillwork    ", "Quillwork Second Edition", "quillwork"},
    {"Cherrow    ", "Cherrow", "cherrow"},
    {"Tallyquest    ", "Tallyquest", "tallyquest"},
    {"Forgemark    ", "Forgemark", "forgemark"},
    {"Hubwarden    ", "Hubwarden", "hubwarden"},
    {"Glyphwick    ", "Glyphwick", "glyphwick"},
    {"Iconwick    ", "Iconwick", "iconwick"},
}};

bool isProgram(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

// The user's private runtime folder (mode 0700), where the sockets live.
QString socketFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder;
}

QString serverBase(int index) {
    return socketFolder() + "/tarnhollow-" + QString::fromStdString(SqueezedKeyName(SiblingTool(index).keyName)) +
           "-" + QString::number(::getuid());
}

}  // namespace

const TSiblingTool& SiblingTool(int index) {
    return index >= 0 && index < kSiblingCount ? kSiblings[static_cast<std::size_t>(index)] : kSiblings[st_quillwork];
}

QString SiblingDisplayName(int index) {
    return QString::fromLatin1(SiblingTool(index).titlePrefix.data(), static_cast<int>(SiblingTool(index).titlePrefix.size()))
        .trimmed();
}

std::string SqueezedKeyName(std::string_view name) {
    std::string squeezed;
    for (char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            squeezed += c;
        else if (c == ' ')
            squeezed += '_';
    }
    return squeezed;
}

QString FindSiblingPath(int index) {
    const TSiblingTool& tool = SiblingTool(index);
    // QSettings reads the user's value first, then the system-wide one.
    const QSettings settings(QStringLiteral("Tarnhollow"), QString::fromStdString(SqueezedKeyName(tool.keyName)));
    const QString stored = settings.value(QStringLiteral("Path")).toString();
    if (isProgram(stored)) return QFileInfo(stored).absoluteFilePath();
    const QString executable = QString::fromLatin1(tool.executable.data(), static_cast<int>(tool.executable.size()));
    const QString beside = QCoreApplication::applicationDirPath() + "/" + executable;
    if (isProgram(beside)) return beside;
    return QStandardPaths::findExecutable(executable);
}

QString SiblingServerName(int index) { return serverBase(index) + ".sock"; }

QString SiblingDialogServerName(int index, qint64 pid) { return serverBase(index) + "-" + QString::number(pid) + ".sock"; }

}  // namespace qw
