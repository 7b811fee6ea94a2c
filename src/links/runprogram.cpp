#include "links/runprogram.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace qw {

bool StartProgram(const TStartCommand& command, std::string& why) {
    why.clear();
    QString program = QString::fromStdString(command.program);
    // A bare name is looked up on the search path, as a shell would.
    if (!program.isEmpty() && !program.contains('/')) program = QStandardPaths::findExecutable(program);
    const QFileInfo info(program);
    if (program.isEmpty() || !info.isFile() || !info.isExecutable()) {
        why = "The program " + (command.program.empty() ? std::string("(none)") : command.program) + " was not found.";
        return false;
    }
    QStringList arguments;
    for (const std::string& argument : command.arguments) arguments << QString::fromStdString(argument);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!command.directory.empty()) process.setWorkingDirectory(QString::fromStdString(command.directory));
    // Output of the started program goes nowhere, so that it cannot block on a full pipe.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        why = "The program " + command.program + " could not be started: " + process.errorString().toStdString();
        return false;
    }
    return true;
}

}  // namespace qw
