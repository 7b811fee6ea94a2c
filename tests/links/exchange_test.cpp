// Two editors exchange blocks over the local socket: a program sent to a running editor is
// listed there; an editor running as an editing dialog sends its edited block back on the
// connection it came on; control codes save and close it; malformed input is refused.
#include "links/exchange.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "basic/bastext.h"
#include "editor/blockedit.h"
#include "gui/mainform.h"
#include "library/spectrumfile.h"
#include "links/siblings.h"
#include "windows/filelistform.h"
#include "support/recording_ui.h"
#include "support/temp_folder.h"

namespace qw {
namespace {

bytestring programOf(const std::vector<bytestring>& lines) {
    TSilentUserInterface ui;
    bytestring program;
    EXPECT_TRUE(BasLinesToProgram(lines, tm_48k, program, ui));
    return program;
}

std::string descriptorOf(blocktypes type, const bytestring& data) {
    TSpectrumFile file;
    file.AddBlock(type, data, static_cast<int>(data.size()), -1);
    return file.GetDescriptor(0);
}

// Waits, handling events, until the condition holds (at most five seconds).
template <typename Condition>
bool waitFor(Condition condition) {
    for (int i = 0; i < 500 && !condition(); ++i) QTest::qWait(10);
    return condition();
}

class Exchange : public ::testing::Test {
protected:
    std::unique_ptr<TMainForm> makeEditor(THostingMode mode) {
        auto window = std::make_unique<TMainForm>(QString());
        window->SetUserInterface(&ui);
        window->SetHostingMode(mode);
        // New files get their program header without the composer dialog.
        window->FileList().Control().OnComposeHeader = [](const std::string&, const TBlockArray& types) {
            return std::optional<THeaderChoice>(THeaderChoice{types.front(), "received", 0});
        };
        return window;
    }
    QString socketName(const char* name) const { return QString::fromStdString((folder.Path() / name).string()); }

    test::TTempFolder folder{"qw_exchange_"};
    test::TRecordingUserInterface ui;
};

TEST_F(Exchange, AProgramSentToARunningEditorIsListedThere) {
    auto receiver = makeEditor(THostingMode::hm_normal);
    ASSERT_TRUE(receiver->ListenForSiblings(socketName("receiver.sock")));
    // Only this user may connect: the socket file has no rights for group and others.
    struct stat info {};
    ASSERT_EQ(::stat((folder.Path() / "receiver.sock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);

    // A second editor takes the block list's part of the sender.
    std::unique_ptr<TExchangeConnection> sender(TExchangeConnection::Connect(socketName("receiver.sock"), 2000));
    ASSERT_NE(sender, nullptr);
    const bytestring program = programOf({"10 PRINT \"HELLO\"", "20 GO TO 10"});
    ui.answers = {TAnswer::an_yes};  // create a new TZX for it
    ASSERT_TRUE(sender->Send(BlockRecord(descriptorOf(programblock, program), program)));
    ASSERT_TRUE(waitFor([&] { return receiver->Document().Mode() == em_basic; }));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "Quillwork received a program block. Do you want to create\ra new TZX for it?");
    EXPECT_TRUE(receiver->ContainerMode());
    EXPECT_EQ(receiver->FileName().Kind(), tzxfile);
    bytestring listed;
    ASSERT_TRUE(BasicBlockBytes(receiver->Document(), programblock, listed, ui));
    EXPECT_EQ(listed, program);
    EXPECT_TRUE(receiver->Modified());

    // Variables: listed into the open Basic file after the unsaved-changes question.
    const bytestring vars = bytesOf({0x61, 0, 0, 1, 0, 0});
    ui.answers = {TAnswer::an_no};
    ASSERT_TRUE(sender->Send(BlockRecord(descriptorOf(varsblock, vars), vars)));
    ASSERT_TRUE(waitFor([&] { return receiver->Document().Mode() == em_vars; }));
    EXPECT_EQ(ui.questions.size(), 2u);
}

TEST_F(Exchange, AnEditingDialogSendsTheEditedBlockBackToItsHost) {
    auto dialog = makeEditor(THostingMode::hm_dialog);
    ASSERT_TRUE(dialog->ListenForSiblings(socketName("dialog.sock")));
    std::unique_ptr<TExchangeConnection> host(TExchangeConnection::Connect(socketName("dialog.sock"), 2000));
    ASSERT_NE(host, nullptr);
    std::vector<TDecodedRecord> back;
    QObject::connect(host.get(), &TExchangeConnection::received,
                     [&](const TDecodedRecord& decoded, const TExchangeRecord&) { back.push_back(decoded); });

    const bytestring program = programOf({"10 PRINT 1"});
    ASSERT_TRUE(host->Send(BlockRecord(descriptorOf(programblock, program), program)));
    ASSERT_TRUE(waitFor([&] { return dialog->Document().Mode() == em_basic; }));
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_FALSE(dialog->Modified());

    // Unchanged, Save (control code 1003) sends nothing back and closes.
    dialog->show();
    ASSERT_TRUE(host->Send(ControlRecord(kControlSave)));
    ASSERT_TRUE(waitFor([&] { return !dialog->isVisible(); }));
    QTest::qWait(50);
    EXPECT_TRUE(back.empty());

    // Edited, Save sends the new program back on the same connection.
    dialog->show();
    ASSERT_TRUE(host->Send(BlockRecord(descriptorOf(programblock, program), program)));
    ASSERT_TRUE(waitFor([&] { return dialog->isVisible() && dialog->Document().Mode() == em_basic; }));
    const bytestring edited = programOf({"10 PRINT 2"});
    TEditorDocument replacement;
    replacement.settings = dialog->Document().settings;
    replacement.Charsets() = dialog->Document().Charsets();
    ASSERT_TRUE(OpenBasicBlock(replacement, programblock, edited, ui));
    dialog->Document() = std::move(replacement);
    dialog->Document().SetModified(true);
    ASSERT_TRUE(host->Send(ControlRecord(kControlSave)));
    ASSERT_TRUE(waitFor([&] { return back.size() == 1; }));
    EXPECT_EQ(back[0].command, kBlockTransferCommand);
    TReceivedBlock block;
    ASSERT_TRUE(ParseReceivedBlock(back[0].text, back[0].stream, block));
    EXPECT_EQ(block.type, programblock);
    EXPECT_EQ(block.data, edited);
    EXPECT_TRUE(waitFor([&] { return !dialog->isVisible(); }));
}

TEST_F(Exchange, TwoCloseRequestsAskOnce) {
    auto editor = makeEditor(THostingMode::hm_dialog);
    ASSERT_TRUE(editor->ListenForSiblings(socketName("close.sock")));
    editor->show();
    editor->Document().SetModified(true);
    std::unique_ptr<TExchangeConnection> host(TExchangeConnection::Connect(socketName("close.sock"), 2000));
    ASSERT_NE(host, nullptr);
    // The question runs an event loop as a message box would; the second request arrives then.
    struct TModalUi : test::TRecordingUserInterface {
        TAnswer ask(TQuestionKind kind, const std::string& text) override {
            QTest::qWait(200);
            return test::TRecordingUserInterface::ask(kind, text);
        }
    } modal;
    modal.answers = {TAnswer::an_yes};
    editor->SetUserInterface(&modal);
    ASSERT_TRUE(host->Send(ControlRecord(kControlClose)));
    QTest::qWait(20);
    ASSERT_TRUE(host->Send(ControlRecord(kControlClose)));
    ASSERT_TRUE(waitFor([&] { return !editor->isVisible(); }));
    QTest::qWait(50);
    EXPECT_EQ(modal.questions, std::vector<std::string>{"Are you sure to exit without saving?"});
}

TEST_F(Exchange, MalformedFramesCloseTheConnectionWithAMessage) {
    auto editor = makeEditor(THostingMode::hm_normal);
    ASSERT_TRUE(editor->ListenForSiblings(socketName("bad.sock")));
    const struct {
        bytestring frame;
        const char* message;
    } cases[] = {
        {[] {
             bytestring frame;
             appendDWordLE(frame, 0x00010002);
             appendDWordLE(frame, 0x7FFFFFFF);  // claims two gigabytes
             return frame;
         }(),
         "Sent datablock too big!"},
        {EncodeFrame({0x00010002, bytesOf({9, 0, 0, 0}) + "13"}), "A message from another program could not be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ui.messages.clear();
        std::unique_ptr<QLocalSocket> peer(new QLocalSocket);
        peer->connectToServer(socketName("bad.sock"));
        ASSERT_TRUE(peer->waitForConnected(2000));
        peer->write(c.frame.data(), static_cast<qint64>(c.frame.size()));
        ASSERT_TRUE(waitFor([&] { return !ui.messages.empty(); }));
        EXPECT_TRUE(ui.messages[0].text.starts_with(c.message)) << ui.messages[0].text;
        EXPECT_TRUE(waitFor([&] { return peer->state() == QLocalSocket::UnconnectedState; }));
    }
    EXPECT_EQ(editor->Document().Mode(), em_text);
}

TEST_F(Exchange, ANameARunningEditorAnswersUnderStaysItsOwn) {
    TExchangeServer first, second;
    ASSERT_TRUE(first.Listen(socketName("one.sock")));
    EXPECT_FALSE(second.Listen(socketName("one.sock")));
    // A socket left behind by an editor that ended is taken over.
    folder.Write("stale.sock", "");
    TExchangeServer third;
    EXPECT_TRUE(third.Listen(socketName("stale.sock")));
}

TEST(Siblings, TableNamesAndSockets) {
    EXPECT_EQ(SqueezedKeyName("Quillwork Second Edition"), "Quillwork_Second_Edition");
    EXPECT_EQ(SqueezedKeyName("A-b c!9"), "Ab_c9");
    EXPECT_EQ(SiblingDisplayName(st_colourcrafter), QStringLiteral("Colourcrafter"));
    EXPECT_EQ(SiblingDisplayName(st_hubwarden), QStringLiteral("Hubwarden"));
    EXPECT_TRUE(SiblingServerName(st_quillwork).endsWith("Quillwork_Second_Edition-" + QString::number(::getuid()) + ".sock"));
    EXPECT_NE(SiblingDialogServerName(st_quillwork, 42), SiblingServerName(st_quillwork));
}

}  // namespace
}  // namespace qw
