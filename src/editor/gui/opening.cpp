#include "editor/gui/opening.h"

#include "editor/blockedit.h"
#include "library/dispatch.h"

namespace qw {

bool LoadContainerFile(const std::string& path, TSpectrumFile& file, TUserInterface& ui, filetypes* kind) {
    const filetypes byName = KindFromFileName(path);
    if (!CanLoadKind(byName)) {
        ui.error("File extension " + std::string(FileNameExtension(path)) + " not supported. File not loaded!");
        return false;
    }
    // Count the reader's own messages so that a failure without one still says something.
    class TCountingUserInterface : public TUserInterface {
    public:
        explicit TCountingUserInterface(TUserInterface& inner) : inner_(inner) {}
        int messages = 0;
        void message(TMessageKind k, const std::string& text) override {
            ++messages;
            inner_.message(k, text);
        }
        TAnswer ask(TQuestionKind k, const std::string& text) override { return inner_.ask(k, text); }
        void progressBegin(const std::string& caption, std::int64_t maximum) override {
            inner_.progressBegin(caption, maximum);
        }
        bool progress(std::int64_t position) override { return inner_.progress(position); }
        void progressEnd() override { inner_.progressEnd(); }
        void busy(bool on) override { inner_.busy(on); }

    private:
        TUserInterface& inner_;
    } counting(ui);

    file.Clear();
    TLoadOptions options;
    options.ui = &counting;
    options.showErrors = true;
    options.showProgress = true;
    const filetypes loaded = LoadSpectrumFile(file, path, options);
    if (loaded == invalidfile) {
        if (counting.messages == 0) ui.error("File " + path + " could not be loaded");
        return false;
    }
    file.SplitDataBlocks(true);
    if (kind) *kind = loaded;
    return true;
}

int DefaultEditableBlock(const TSpectrumFile& file) {
    const int program = file.FindBlockOfType(0, programblock);
    if (program >= 0) return program;
    for (int i = 0; i < file.GetBlockCount(); ++i)
        if (IsEditableBasicBlock(file.GetBlockType(i))) return i;
    return -1;
}

bool OpenBlockInDocument(TEditorDocument& document, const TSpectrumFile& file, int index, TUserInterface& ui) {
    if (index < 0 || index >= file.GetBlockCount()) {
        ui.error("No block " + std::to_string(index) + ": the file has " + std::to_string(file.GetBlockCount()) +
                 " blocks" +
                 (file.GetBlockCount() > 0 ? " (0 to " + std::to_string(file.GetBlockCount() - 1) + ")" : ""));
        return false;
    }
    const blocktypes type = file.GetBlockType(index);
    if (!IsEditableBasicBlock(type)) {
        ui.error("Block " + std::to_string(index) + " (" + std::string(BlockTypeName(type)) +
                 ") is not a BASIC program or variables block");
        return false;
    }
    return OpenBasicBlock(document, type, file.GetBlockData(index), ui);
}

std::string FileTypeText(filetypes kind) {
    const auto extensions = FileKind(kind).Extensions();
    if (kind == invalidfile || extensions.empty()) return {};
    return "*." + std::string(extensions.front()) + "-file";
}

}  // namespace qw
