// Editing a block of the open file in another family tool: the tool is started as an editing
// dialog (/ASDIALOG=YES), gets the block once it answers under its process's socket name, and
// the block it sends back replaces the one in the document. OK asks the tool to accept its
// editing (control code 1003); the dialog cannot be closed while the tool runs: the tool is
// asked to close instead (1004). The tool runs in a window of its own; when it ends, the dialog
// closes.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QProcess>

#include <functional>

#include "common/userinterface.h"
#include "links/exchange.h"

class QLabel;
class QTimer;

namespace qw {

class TSpectrumFile;

class TExternalApplicationForm : public QDialog {
    Q_OBJECT

public:
    TExternalApplicationForm(int tool, TSpectrumFile& document, int block, TUserInterface& ui,
                             QWidget* parent = nullptr);
    ~TExternalApplicationForm() override;

    // Called after the block was replaced by the one the tool sent back.
    std::function<void(int block)> OnBlockReplaced;

    // Runs the dialog. False, after "This function needs %s version 2.0 or higher on your
    // system.", when the tool's program is not found; `program` replaces the lookup (tests).
    bool Execute(const QString& program = {});

    // The steps of Execute for tests: starting the tool, and the state of the link.
    bool Start(const QString& program);
    bool Connected() const { return connection_ && connection_->IsOpen(); }
    bool ToolRunning() const { return process_.state() != QProcess::NotRunning; }
    int BlocksReceived() const { return received_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void poll();
    void receive(const TDecodedRecord& decoded);
    void accept() override;
    void reject() override;

    int tool_;
    TSpectrumFile& document_;
    int block_;
    TUserInterface& ui_;
    QProcess process_;
    QTimer* poll_;
    QLabel* state_;
    QPointer<TExchangeConnection> connection_;
    int received_ = 0;
};

}  // namespace qw
