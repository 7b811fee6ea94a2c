#include "links/externalapplicationform.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "library/spectrumfile.h"
#include "links/siblings.h"

namespace qw {
namespace {

constexpr int kPollMs = 100;

}  // namespace

TExternalApplicationForm::TExternalApplicationForm(int tool, TSpectrumFile& document, int block, TUserInterface& ui,
                                                   QWidget* parent)
    : QDialog(parent), tool_(tool), document_(document), block_(block), ui_(ui), poll_(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Edit datablock with %1...").arg(SiblingDisplayName(tool)));
    state_ = new QLabel(QStringLiteral("Starting %1...").arg(SiblingDisplayName(tool)), this);
    state_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TExternalApplicationForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TExternalApplicationForm::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(state_, 1);
    layout->addWidget(buttons);
    resize(420, 140);

    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &TExternalApplicationForm::poll);
    connect(&process_, &QProcess::finished, this, [this] {
        poll_->stop();
        // The block a tool sends back right before it ends may not have been read yet.
        if (connection_) connection_->ReadPending();
        QDialog::done(received_ > 0 ? QDialog::Accepted : QDialog::Rejected);
    });
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        poll_->stop();
        QDialog::done(QDialog::Rejected);
    });
}

TExternalApplicationForm::~TExternalApplicationForm() {
    // A tool still running when the dialog goes is asked to close, then left to itself.
    if (connection_) connection_->SendNow(ControlRecord(kControlClose), 1000);
    if (process_.state() != QProcess::NotRunning) {
        process_.waitForFinished(3000);
        if (process_.state() != QProcess::NotRunning) process_.terminate();
        process_.waitForFinished(1000);
    }
}

bool TExternalApplicationForm::Start(const QString& program) {
    const QString path = program.isEmpty() ? FindSiblingPath(tool_) : program;
    if (path.isEmpty()) {
        ui_.error(QStringLiteral("This function needs %1 version 2.0 or higher on your system.")
                      .arg(SiblingDisplayName(tool_))
                      .toStdString());
        return false;
    }
    process_.setProgram(path);
    process_.setArguments({QStringLiteral("/ASDIALOG=YES")});
    process_.setWorkingDirectory(QFileInfo(path).absolutePath());
    process_.start();
    if (!process_.waitForStarted(10000)) {
        ui_.error("Could not start " + path.toStdString() + ": " + process_.errorString().toStdString());
        return false;
    }
    poll_->start();
    return true;
}

bool TExternalApplicationForm::Execute(const QString& program) {
    if (!Start(program)) return false;
    return exec() == QDialog::Accepted;
}

void TExternalApplicationForm::poll() {
    if (connection_) return;
    TExchangeConnection* connection =
        TExchangeConnection::Connect(SiblingDialogServerName(tool_, process_.processId()), 50, this);
    if (!connection) return;
    poll_->stop();
    connection_ = connection;
    connect(connection, &TExchangeConnection::received, this,
            [this](const TDecodedRecord& decoded, const TExchangeRecord&) { receive(decoded); });
    connect(connection, &TExchangeConnection::refused, this,
            [this](const QString& message) { ui_.error(message.toStdString()); });
    const std::string descriptor = document_.GetDescriptor(block_);
    connection->Send(BlockRecord(descriptor, document_.GetBlockData(block_)));
    state_->setText(QStringLiteral("The block is being edited in %1. OK accepts the editing there.")
                        .arg(SiblingDisplayName(tool_)));
}

void TExternalApplicationForm::receive(const TDecodedRecord& decoded) {
    if (decoded.command != kBlockTransferCommand || block_ < 0 || block_ >= document_.GetBlockCount()) return;
    TReceivedBlock check;
    if (!ParseReceivedBlock(decoded.text, decoded.stream, check)) return;
    const int oldLength = static_cast<int>(document_.GetBlockData(block_).size());
    document_.ReplaceBlock(block_, decoded.text, decoded.stream);
    if (static_cast<int>(decoded.stream.size()) != oldLength) document_.UpdateHeaderForData(block_, oldLength);
    document_.SetModified();
    ++received_;
    if (OnBlockReplaced) OnBlockReplaced(block_);
}

void TExternalApplicationForm::accept() {
    if (connection_ && connection_->IsOpen()) {
        connection_->Send(ControlRecord(kControlSave));
        return;  // the dialog closes when the tool has ended
    }
    QDialog::accept();
}

void TExternalApplicationForm::reject() {
    if (ToolRunning()) {
        if (connection_) connection_->Send(ControlRecord(kControlClose));
        return;
    }
    QDialog::reject();
}

void TExternalApplicationForm::closeEvent(QCloseEvent* event) {
    if (ToolRunning()) {
        event->ignore();
        if (connection_) connection_->Send(ControlRecord(kControlClose));
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace qw
