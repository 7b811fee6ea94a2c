#include "library/dispatch.h"

#include "common/format.h"
#include "common/safefile.h"
#include "library/bastextfile.h"
#include "library/cswfile.h"
#include "library/metafile.h"
#include "library/picturefiles.h"
#include "library/pzx.h"
#include "library/screenfile.h"
#include "library/snapshots/othersnapshots.h"
#include "library/snapshots/sna.h"
#include "library/snapshots/szx.h"
#include "library/snapshots/z80.h"
#include "library/spectrumfile.h"
#include "library/tap.h"
#include "library/textfiles.h"
#include "library/tzx.h"
#include "library/tzxwrite.h"

namespace qw {

namespace {

// Readers return their format's code, 0 meaning success.
using TReader = std::uint8_t (*)(TSpectrumFile&, std::string_view, const TLoadOptions&);
using TWriter = std::uint8_t (*)(const TSpectrumFile&, bytestring&, bool&, const TSaveOptions&);

// TAP files share their extension with Warajevo tapes, and .zx with ZX snapshots; the
// content decides.
std::uint8_t loadTapeImage(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options,
                           filetypes& kind) {
    if (SameText(FileNameExtension(options.fileName), ".zx") && LooksLikeZxSnapshot(bytes)) {
        kind = zxfile;
        return LoadZx(document, bytes, options);
    }
    if (DetectTapKind(bytes) == warajevotapefile) {
        kind = warajevotapefile;
        TLoadOptions quiet = options;
        quiet.showErrors = false;
        return LoadWarajevo(document, bytes, quiet);
    }
    return LoadTap(document, bytes, options);
}

// PZX files are always read with their sampled data turned into pulse blocks.
std::uint8_t loadPzxConverting(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options) {
    TLoadOptions converting = options;
    converting.convertSamples = true;
    return LoadPzx(document, bytes, converting);
}

template <filetypes kind>
std::uint8_t loadText(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options) {
    return LoadTextFile(document, bytes, options, kind);
}

// Blocks that hold something of the file, not only facts about it.
int countFileBlocks(const TSpectrumFile& document) {
    int count = 0;
    for (int i = 0; i < document.GetBlockCount(); ++i)
        if (!IsFileFactBlock(document.GetBlockType(i))) ++count;
    return count;
}

TReader readerOf(filetypes kind) {
    switch (kind) {
        case basfile: return LoadBasText;
        case bscfile: return LoadBasinCode;
        case bsdfile: return LoadBasinData;
        case thmfile: return LoadMetaFile;
        case tzxfile: return LoadTzx;
        case pzxfile: return loadPzxConverting;
        case cswfile: return LoadCsw;
        case pokefile: return LoadPokeFile;
        case textfile: return loadText<textfile>;
        case qwdfile: return loadText<qwdfile>;
        case qwlfile: return loadText<qwlfile>;
        case qwefile: return loadText<qwefile>;
        case screenfile:
        case mltfile:
        case iflifile: return LoadScreenFile;
        case ccpfile: return LoadCcpFile;
        case ccmfile: return LoadCcmFile;
        case bmpfile:
        case giffile:
        case jpgfile:
        case pngfile: return LoadPictureFile;
        case z80file: return LoadZ80;
        case snafile: return LoadSna;
        case snxfile: return LoadSnx;
        case szxfile: return LoadSzx;
        case sltfile: return LoadSlt;
        case spfile: return LoadSp;
        case achfile: return LoadAch;
        case snpfile: return LoadSnp;
        case sitfile: return LoadSit;
        case semfile: return LoadSem;
        case zxfile: return LoadZx;
        case prgfile: return LoadPrg;
        case rawfile: return LoadRaw;
        default: return nullptr;
    }
}

TWriter writerOf(filetypes kind) {
    switch (kind) {
        case luntertapefile: return SaveTap;
        case basfile: return SaveBasText;
        case thmfile: return SaveMetaFile;
        case tzxfile: return SaveTzx;
        case pzxfile: return SavePzx;
        case screenfile:
        case mltfile:
        case iflifile: return SaveScreenFile;
        case ccpfile: return SaveCcpFile;
        case ccmfile: return SaveCcmFile;
        case snafile: return SaveSna;
        default: return nullptr;
    }
}

}  // namespace

bool IsFileFactBlock(blocktypes type) {
    return type == commonfiletypeinfo || type == commonfileinfo || type == commonversioninfo ||
           type == commondescription || type == cswsetsignallevel;
}

bool CanLoadKind(filetypes kind) {
    return kind == luntertapefile || kind == warajevotapefile || readerOf(kind) != nullptr;
}

bool CanSaveKind(filetypes kind) { return writerOf(kind) != nullptr; }

filetypes LoadFromStream(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options,
                         bool* damaged) {
    RegisterMetaFileCodec();
    if (damaged) *damaged = false;
    filetypes kind = KindFromFileName(options.fileName);
    const int blocksBefore = countFileBlocks(document);
    document.BeginUpdate();
    std::uint8_t code = 1;
    bool read = false;
    if (kind == luntertapefile || kind == warajevotapefile) {
        code = loadTapeImage(document, bytes, options, kind);
        read = true;
    } else if (TReader reader = readerOf(kind)) {
        code = reader(document, bytes, options);
        read = true;
    }
    document.EndUpdate();
    if (code == 0) return kind;
    if (damaged && read && countFileBlocks(document) > blocksBefore) {
        *damaged = true;
        return kind;
    }
    return invalidfile;
}

filetypes LoadSpectrumFile(TSpectrumFile& document, const std::string& path, TLoadOptions options, bool* damaged) {
    if (damaged) *damaged = false;
    bytestring bytes;
    std::string reason;
    if (!ReadWholeFile(path, bytes, &reason)) {
        if (options.ui) options.ui->error("Could not read file " + path + ": " + reason);
        return invalidfile;
    }
    options.fileName = path;
    options.fileSize = static_cast<std::int64_t>(bytes.size());
    return LoadFromStream(document, bytes, options, damaged);
}

bool SaveToBytes(const TSpectrumFile& document, const std::string& fileName, bytestring& out, bool& notAllSaved,
                 TUserInterface& ui) {
    RegisterMetaFileCodec();
    notAllSaved = false;
    out.clear();
    TWriter writer = writerOf(KindFromFileName(fileName));
    if (!writer) {
        ui.error(kUnsupportedSaveMessage);
        return false;
    }
    TSaveOptions options;
    options.ui = &ui;
    options.fileName = fileName;
    options.showErrors = true;
    return writer(document, out, notAllSaved, options) == 0;
}

bool SaveBlockList(const TSpectrumFile& document, const std::string& fileName, TUserInterface& ui) {
    bytestring bytes;
    bool notAllSaved = false;
    if (!SaveToBytes(document, fileName, bytes, notAllSaved, ui)) return false;
    if (notAllSaved) ui.warning(kNotAllSavedMessage);
    return SaveFile(fileName, bytes, ui);
}

}  // namespace qw
