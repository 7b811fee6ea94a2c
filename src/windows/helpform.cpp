#include "windows/helpform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace qw {

THelpForm::THelpForm(const QString& folder, QWidget* parent) : QWidget(parent, Qt::Window), folder_(folder) {
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Quillwork help"));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(true);
    if (!folder_.isEmpty()) browser_->setSearchPaths({folder_});

    auto* bar = new QToolBar(this);
    QAction* contents = bar->addAction(QStringLiteral("Contents"));
    QAction* back = bar->addAction(QStringLiteral("Back"));
    QAction* forward = bar->addAction(QStringLiteral("Forward"));
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(contents, &QAction::triggered, this, [this] { ShowTopic(kHelpContentsPage); });
    connect(back, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(browser_);
    resize(760, 600);
}

bool THelpForm::ShowTopic(const QString& topic) {
    const QString page = topic.section('#', 0, 0);
    const QString path = folder_.isEmpty() ? QString() : QDir(folder_).filePath(page);
    const bool found = !path.isEmpty() && QFileInfo(path).isFile();
    if (found) {
        QUrl url = QUrl::fromLocalFile(path);
        const QString anchor = topic.section('#', 1);
        if (!anchor.isEmpty()) url.setFragment(anchor);
        browser_->setSource(url);
    } else {
        browser_->setHtml(QStringLiteral("<h2>The user guide was not found</h2><p>The page %1 is not in the "
                                         "folder of the user guide (%2). The guide ships in the folder "
                                         "<tt>share/quillwork/help</tt> of the installation (<tt>data/help</tt> "
                                         "beside the program).</p>")
                              .arg(page.toHtmlEscaped(),
                                   folder_.isEmpty() ? QStringLiteral("none found") : folder_.toHtmlEscaped()));
    }
    show();
    raise();
    activateWindow();
    return found;
}

bool THelpForm::HasAnchor(const QString& page, const QString& anchor) const {
    if (folder_.isEmpty() || anchor.isEmpty()) return false;
    QFile file(QDir(folder_).filePath(page));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QString html = QString::fromUtf8(file.readAll());
    return html.contains(QStringLiteral("name=\"%1\"").arg(anchor.toHtmlEscaped()));
}

}  // namespace qw
