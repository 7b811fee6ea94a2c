// quillwork: the editor of ZX Spectrum BASIC programs and attributed Spectrum text.
//
//   quillwork [FILE] [/NAME=VALUE ...]    the editor window on FILE (or on a copy of the bundled
//                                         sample, as a new document);
//                                         switches ASDIALOG=YES, INHUBWARDEN=YES,
//                                         WRITEPROTECTION=ON (also as --NAME=VALUE)
//   quillwork --render-to OUT.png [FILE]  the listing as the editor paints it, without a window
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QRegularExpression>
#include <QSettings>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/commandline.h"
#include "gui/mainform.h"
#include "headless.h"
#include "platform/datafolder.h"
#include "platform/qsettingsstore.h"

namespace {

bool hasArgument(int argc, char** argv, const char* name) {
    const std::string prefix = std::string(name) + "=";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--") break;
        if (argument == name || argument.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// An editor switch: /NAME=VALUE or --NAME=VALUE with one of the editor's switch names.
bool isEditorSwitch(const QString& argument) {
    static const QRegularExpression pattern(QStringLiteral("^(/|--)(ASDIALOG|INHUBWARDEN|WRITEPROTECTION)="),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(argument).hasMatch();
}

bool haveDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// The command-line tool built beside this program, or just its name.
std::string commandLineTool() {
    std::error_code error;
    const auto self = std::filesystem::canonical("/proc/self/exe", error);
    if (!error) {
        const auto tool = self.parent_path().parent_path() / "cli" / "qw";
        if (std::filesystem::exists(tool, error)) return tool.string();
    }
    return "qw";
}

}  // namespace

int main(int argc, char** argv) {
    const bool rendering = hasArgument(argc, argv, "--render-to");
    const bool helpOnly = hasArgument(argc, argv, "--help") || hasArgument(argc, argv, "-h") ||
                          hasArgument(argc, argv, "--help-all") ||
                          hasArgument(argc, argv, "--version") || hasArgument(argc, argv, "-v");
    if (rendering || helpOnly) {
        // Painting into a picture needs no screen; the platform must be chosen before the
        // application object exists.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // Standard error carries this program's own messages only; Qt's notes about the
        // headless environment (no runtime folder and the like) would bury them.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
        });
    } else if (!haveDisplay()) {
        std::fprintf(stderr,
                     "No display is available to show the editor window.\n"
                     "Use the command-line tool instead: %s --help\n"
                     "(or paint a listing into a picture: quillwork --render-to OUT.png [FILE])\n",
                     commandLineTool().c_str());
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillwork"));
    QApplication::setApplicationVersion(QStringLiteral(QW_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Editor of ZX Spectrum BASIC programs and attributed Spectrum text."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption renderOption(QStringLiteral("render-to"),
                                          QStringLiteral("Paint the listing into a PNG picture instead of "
                                                         "showing the window."),
                                          QStringLiteral("OUT.png"));
    const QCommandLineOption blockOption(QStringLiteral("block"),
                                         QStringLiteral("The block to open, by its number as `qw blocks` shows it "
                                                        "(default: the first program)."),
                                         QStringLiteral("N"));
    const QCommandLineOption zoomOption(QStringLiteral("zoom"), QStringLiteral("Zoom factor 1 to 8 (default 1)."),
                                        QStringLiteral("Z"), QStringLiteral("1"));
    const QCommandLineOption sinclairOption(QStringLiteral("sinclair-font"),
                                            QStringLiteral("List BASIC in the Sinclair character set."));
    parser.addOptions({renderOption, blockOption, zoomOption, sinclairOption});
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A Spectrum file (default: the bundled sample)."), QStringLiteral("[FILE]"));
    // The editor's own switches (/NAME=VALUE, --NAME=VALUE) are not Qt options: they are
    // taken out before the parser sees the arguments and read with the file argument.
    QStringList qtArguments;
    std::vector<std::string> switchArguments;
    for (const QString& argument : QCoreApplication::arguments()) {
        if (qtArguments.isEmpty() || !isEditorSwitch(argument))
            qtArguments << argument;
        else
            switchArguments.push_back(argument.toStdString());
    }
    parser.process(qtArguments);

    const auto integerOption = [&](const QCommandLineOption& option, int fallback, int& value) {
        if (!parser.isSet(option)) {
            value = fallback;
            return true;
        }
        bool ok = false;
        value = parser.value(option).toInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "quillwork: --%s needs a whole number, not \"%s\"\n",
                         qPrintable(option.names().first()), qPrintable(parser.value(option)));
        }
        return ok;
    };
    int block = -1, zoom = 1;
    if (!integerOption(blockOption, -1, block) || !integerOption(zoomOption, 1, zoom)) return 1;
    if (parser.isSet(blockOption) && block < 0) {
        std::fprintf(stderr, "quillwork: --block must be 0 or more\n");
        return 1;
    }
    if (zoom < 1 || zoom > 8) {
        std::fprintf(stderr, "quillwork: --zoom must be 1 to 8\n");
        return 1;
    }
    std::vector<std::string> arguments = switchArguments;
    for (const QString& argument : parser.positionalArguments()) arguments.push_back(argument.toStdString());
    qw::TCommandLine commandLine = qw::ParseCommandLine(
        arguments, [](const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); });
    const QString programFolder = QCoreApplication::applicationDirPath();
    // Without a file the window shows a copy of the sample, which saving never overwrites. An
    // editing dialog waits for the block of the tool that started it instead.
    const bool sample =
        commandLine.file.empty() && (rendering || qw::HostingModeOf(commandLine) != qw::THostingMode::hm_dialog);
    if (sample) commandLine.file = qw::FindDataPath(programFolder, QStringLiteral("sample.tap")).toStdString();
    const QString file = QString::fromStdString(commandLine.file);

    if (rendering) {
        qw::TRenderRequest request;
        request.output = parser.value(renderOption);
        request.input = file;
        request.block = block;
        request.zoom = zoom;
        request.sinclairFont = parser.isSet(sinclairOption);
        request.programFolder = programFolder;
        if (request.output.isEmpty()) {
            std::fprintf(stderr, "quillwork: --render-to needs a file name\n");
            return 1;
        }
        return qw::RenderToFile(request);
    }

    // The desktop shell matches the window with quillwork.desktop; the icon comes from the
    // icon theme when one is installed there, else from the sizes built into the program.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillwork"));
    QIcon builtInIcon;
    for (const QString& name : QDir(QStringLiteral(":/icons")).entryList())
        builtInIcon.addFile(QStringLiteral(":/icons/") + name);
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quillwork"), builtInIcon));

    QSettings settings(QString::fromLatin1(qw::kSettingsOrganisation), QString::fromLatin1(qw::kSettingsApplication));
    qw::TQSettingsStore store(settings);
    qw::TMainForm window(programFolder);
    window.Start(commandLine, store, block, sample);
    // The family's tools find this editor (or, as an editing dialog, the tool that started it
    // finds this process) under its socket name.
    window.ListenForSiblings();
    if (parser.isSet(sinclairOption)) window.Settings().useSinclairFont = true;
    if (parser.isSet(zoomOption)) window.Settings().zoom = zoom;
    if (parser.isSet(sinclairOption) || parser.isSet(zoomOption)) window.ApplySettings();
    QObject::connect(&window, &qw::TMainForm::closing, &window, [&window, &store] {
        window.WriteSettingsTo(store, QCoreApplication::applicationFilePath().toStdString());
    });
    window.show();
    return app.exec();
}
