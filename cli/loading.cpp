#include "loading.h"

#include "library/dispatch.h"

namespace qw::cli {

bool LoadDocument(const std::string& path, TSpectrumFile& document, TTerminalUserInterface& ui) {
    filetypes kind = KindFromFileName(path);
    if (!CanLoadKind(kind)) {
        ui.error("File extension " + std::string(FileNameExtension(path)) + " not supported. File not loaded!");
        return false;
    }
    TLoadOptions options;
    options.ui = &ui;
    options.showErrors = true;
    if (LoadSpectrumFile(document, path, options) == invalidfile) {
        if (ui.errors == 0) ui.error("File " + path + " could not be loaded");
        return false;
    }
    document.SplitDataBlocks(true);
    return true;
}

}  // namespace qw::cli
