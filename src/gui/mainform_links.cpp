// The main window's links to other programs: blocks received from and sent to the family's
// tools, the editing-dialog mode's host, and running the file or an embedded object in another
// program.
#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include "common/safefile.h"
#include "document/insert.h"
#include "editor/applications.h"
#include "editor/blockedit.h"
#include "editor/currentobject.h"
#include "editor/undo.h"
#include "gui/mainform.h"
#include "library/spectrumfile.h"
#include "links/externalapplicationform.h"
#include "links/runprogram.h"
#include "links/siblings.h"
#include "platform/qsettingsstore.h"
#include "windows/blocklistmodel.h"
#include "windows/filelistform.h"

namespace qw {
namespace {

const char* const kCreateTzxQuestion = "Quillwork received a program block. Do you want to create\ra new TZX for it?";
const char* const kVariablesOnlyInBasicMessage =
    "You can receive variable listings only in Basic mode. Create a\r\nnew TAP, TZX, PZX, BAS, THM, DSK, TRD, SCL, "
    "$B, MGT or IMG file and try again!";
const char* const kExitWithoutSavingQuestion = "Are you sure to exit without saving?";
const char* const kWriteBackFailedMessage = "Error saving current datablock!";

// The descriptor a one-block document gives a program or variables area of these bytes.
std::string blockDescriptor(blocktypes type, const bytestring& data) {
    TSpectrumFile single;
    single.AddBlock(type, data, static_cast<int>(data.size()), -1);
    return single.GetDescriptor(0);
}

}  // namespace

void TMainForm::setDefaultLinkHooks() {
    sendToSibling = [](int tool, std::string_view descriptor, std::string_view data, bool startIfMissing) {
        return SendBlockToSibling(tool, descriptor, data, startIfMissing);
    };
    connect(Action("SendToBrickmereAction"), &QAction::triggered, this, [this] { SendToSibling(st_brickmere); });
    connect(Action("SendToGlimmerdAction"), &QAction::triggered, this, [this] { SendToSibling(st_glimmerd); });
    connect(Action("RunFileAction"), &QAction::triggered, this, &TMainForm::RunFile);
    connect(Action("ExecuteObjectAction"), &QAction::triggered, this, &TMainForm::ExecuteObject);
    fileList_->OnModifyWithTool = [this](int tool, int row) { modifyWithTool(tool, row); };
}

void TMainForm::modifyWithTool(int tool, int row) {
    TBlockListControl& control = fileList_->Control();
    TExternalApplicationForm form(tool, control.Document(), row, ui_, this);
    bool replaced = false;
    form.OnBlockReplaced = [this, &control, &replaced](int block) {
        replaced = true;
        containerChanged_ = true;
        // The editor shows the new content of its own block.
        if (block == control.CurrentBlock())
            loadBlockIntoEditor(control.Document().GetBlockType(block), control.Document().GetBlockData(block));
        fileList_->Model().Refresh();
        UpdateCommands();
    };
    // What the tool sent back is one step of the file window's undo history.
    control.RecordBlockStep("Edit with " + SiblingDisplayName(tool).toStdString(), [&] {
        form.Execute();
        return replaced;
    });
    fileList_->UpdateActions();
}

// ---- Exchange with the family's tools -------------------------------------------------------

bool TMainForm::ListenForSiblings(const QString& name) {
    if (!exchange_) {
        exchange_ = new TExchangeServer(this);
        connect(exchange_, &TExchangeServer::received, this, &TMainForm::ReceiveRecord);
        connect(exchange_, &TExchangeServer::refused, this, [this](const QString& message) {
            ui_.error(message.toStdString());
        });
    }
    QString server = name;
    if (server.isEmpty()) {
        server = hosting_ == THostingMode::hm_dialog
                     ? SiblingDialogServerName(st_quillwork, QCoreApplication::applicationPid())
                     : SiblingServerName(st_quillwork);
    }
    return exchange_->Listen(server);
}

void TMainForm::ReceiveRecord(TExchangeConnection* from, const TDecodedRecord& decoded) {
    if (decoded.command == kControlCommand) {
        if (decoded.code == kControlSave) {
            Save();
        } else if (decoded.code == kControlClose) {
            closeRequest();
        }
        return;
    }
    if (decoded.command == kBlockTransferCommand) receiveBlock(from, decoded);
}

void TMainForm::receiveBlock(TExchangeConnection* from, const TDecodedRecord& decoded) {
    if (hosting_ == THostingMode::hm_dialog && from) {
        // The tool that sent the block gets the edited block back when the editing is accepted.
        host_ = from;
        sendToHost = [this](blocktypes type, const bytestring& data) {
            return host_ && host_->SendNow(BlockRecord(blockDescriptor(type, data), data));
        };
    }
    TReceivedBlock block;
    if (!ParseReceivedBlock(decoded.text, decoded.stream, block)) return;
    raise();
    activateWindow();
    const bool dialog = hosting_ == THostingMode::hm_dialog;
    const bool plainText = !dialog && document_.Mode() == em_text && !containerMode_;
    switch (ReceiveActionOf(block)) {
        case ra_ignore:
            return;
        case ra_object: {
            if (block.data.size() >= kMaxObjectPayload) {
                ui_.error(kDatablockTooBigMessage);
                return;
            }
            if (block.data.empty()) return;
            runCommand(InsertTextAtCaret(editor_->Editor().Context(), ReceivedObjectText(block), if_full, ip_after,
                                         undokind::insertingObject));
            return;
        }
        case ra_program:
            if (plainText) {
                if (ui_.ask(TQuestionKind::qk_yesnocancel, kCreateTzxQuestion) != TAnswer::an_yes) return;
                if (!NewFile(tzxfile)) return;
            } else if (dialog || document_.Mode() != em_text) {
                if (!ConfirmDiscard()) return;
            } else {
                return;  // a text with a block file open
            }
            listReceived(programblock, block.data, undokind::receiveBasic);
            return;
        case ra_variables:
            if (plainText) {
                ui_.error(kVariablesOnlyInBasicMessage);
                return;
            }
            if (!ConfirmDiscard()) return;
            listReceived(varsblock, block.data, undokind::receiveVariables);
            return;
    }
}

bool TMainForm::listReceived(blocktypes type, std::string_view data, int undoKind) {
    TEditorDocument listed;
    listed.settings = document_.settings;
    listed.Charsets() = document_.Charsets();
    if (!OpenBasicBlock(listed, type, data, ui_)) return false;
    editor_->Recorder().RecordChange(undoKind);
    document_ = std::move(listed);
    TTextPosition caret;
    if (document_.FindCaret(caret)) document_.CollapseSelection(caret);
    editor_->View().InvalidateLayout();
    editor_->ScrollTo(0, 0);
    // Received content is a change of the open file; the block an editing dialog was given is
    // what it edits, not a change.
    document_.SetModified(hosting_ != THostingMode::hm_dialog);
    editor_->CommandDone(true);
    return true;
}

void TMainForm::closeRequest() {
    // A second request while the question of the first is open is ignored.
    if (closeRequests_ > 0) return;
    ++closeRequests_;
    bool close = true;
    if (Modified()) close = ui_.ask(TQuestionKind::qk_yesnocancel, kExitWithoutSavingQuestion) == TAnswer::an_yes;
    if (close) {
        document_.SetModified(false);
        containerChanged_ = false;
        QMainWindow::close();
    }
    --closeRequests_;
}

void TMainForm::SendToSibling(int tool) {
    if (!fileList_->WriteBackCurrentBlock()) {
        ui_.error(kWriteBackFailedMessage);
        return;
    }
    const blocktypes type = document_.Mode() == em_vars ? varsblock : programblock;
    bytestring data;
    if (!BasicBlockBytes(document_, type, data, ui_)) return;
    if (!sendToSibling(tool, blockDescriptor(type, data), data, true))
        ui_.error(SiblingDisplayName(tool).toStdString() + " not found. Please open it and try again!");
}

// ---- Running files and objects --------------------------------------------------------------

void TMainForm::RunFile() {
    if (!ConfirmDiscard() || fileName_.Path().empty()) return;
    QSettings settings(QString::fromLatin1(kApplicationsOrganisation), QString::fromLatin1(kApplicationsApplication));
    TQSettingsStore store(settings);
    TApplicationsTable table;
    table.Load(store, FindFuse());
    TStartCommand command;
    if (!ResolveCommand(table, fileName_.Path(), true, command)) {
        ui_.error(kNoValidApplicationMessage);
        return;
    }
    std::string why;
    if (!StartProgram(command, why)) ui_.error(std::string(kRunFileErrorMessage) + "\r\n\r\n" + why);
}

void TMainForm::ExecuteObject() {
    TEmbeddedObject object;
    if (!CurrentObject(document_, object)) return;
    // The object is written into a folder of this program's own, not under a fixed name in the
    // shared temporary folder where another user could have put a link.
    if (!objectFolder_) objectFolder_ = std::make_unique<QTemporaryDir>();
    if (!objectFolder_->isValid()) {
        ui_.error(kNoTemporaryFolderMessage);
        return;
    }
    const std::string folder = objectFolder_->path().toStdString();
    const std::string file = folder + "/" + ObjectDefaultFileName(object);
    if (!SaveFile(file, object.data, ui_)) return;
    const std::string application = AssociatedApplication(file);
    if (application.empty()) return;
    const QFileInfo program(QString::fromStdString(application));
    if (!program.isFile() || !program.isExecutable()) {
        ui_.error(kNoValidApplicationMessage);
        return;
    }
    std::string why;
    if (!StartProgram({application, {file}, folder}, why))
        ui_.error(std::string(kExecuteObjectErrorMessage) + "\r\n\r\n" + why);
}

}  // namespace qw
