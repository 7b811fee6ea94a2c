// Prints the file type that Qt's reader of the shared MIME database gives each file named on
// the command line, by name and by content ("NAME<TAB>BY NAME<TAB>BY CONTENT"), so that the
// file types' test can see the globs and magic bytes at work.
#include <QCoreApplication>
#include <QMimeDatabase>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QMimeDatabase database;
    for (const QString& file : QCoreApplication::arguments().mid(1)) {
        std::printf("%s\t%s\t%s\n", qPrintable(file), qPrintable(database.mimeTypeForFile(file).name()),
                    qPrintable(database.mimeTypeForFile(file, QMimeDatabase::MatchContent).name()));
    }
    return 0;
}
