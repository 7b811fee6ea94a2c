#include "library/dispatch.h"

#include "common/format.h"
#include "common/safefile.h"
#include "library/bastextfile.h"
#include "library/cswfile.h"
#include "library/disks/dsk.h"
#include "library/disks/mdr.h"
#include "library/disks/mgt.h"
#include "library/disks/trdos.h"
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

// A .dsk file of exactly 819200 bytes is a +D/DISCiPLE image in IMG layout.
std::uint8_t loadDiskImage(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options,
                           filetypes& kind) {
    if (bytes.size() == static_cast<std::size_t>(kMgtImageSize)) {
        kind = imgfile;
        return LoadMgt(ml_img, document, bytes, options);
    }
    return LoadDsk(document, bytes, options);
}

template <int layout>
std::uint8_t loadMgt(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options) {
    return LoadMgt(layout, document, bytes, options);
}

template <int layout>
std::uint8_t saveMgt(const TSpectrumFile& document, bytestring& out, bool& notAllSaved, const TSaveOptions& options) {
    return SaveMgt(layout, document, out, notAllSaved, options);
}

template <char letter>
std::uint8_t loadHobeta(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options) {
    return LoadHobeta(document, bytes, options, letter);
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
        case trdfile: return LoadTrd;
        case sclfile: return LoadScl;
        case mgtfile: return loadMgt<ml_mgt>;
        case imgfile: return loadMgt<ml_img>;
        case hobetabasicfile: return loadHobeta<'B'>;
        case hobetacodefile: return loadHobeta<'C'>;
        case hobetadatafile: return loadHobeta<'D'>;
        case microdrivefile: return LoadMdr;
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
        case dskfile: return SaveDsk;
        case trdfile: return SaveTrd;
        case sclfile: return SaveScl;
        case mgtfile: return saveMgt<ml_mgt>;
        case imgfile: return saveMgt<ml_img>;
        case hobetabasicfile:
        case hobetacodefile:
        case hobetadatafile: return SaveHobeta;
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
    return kind == luntertapefile || kind == warajevotapefile || kind == dskfile || readerOf(kind) != nullptr;
}

bool CanSaveKind(filetypes kind) { return writerOf(kind) != nullptr; }

filetypes SaveKindOf(const TSpectrumFile& document, const std::string& fileName) {
    const filetypes kind = KindFromFileName(fileName);
    if (kind != dskfile) return kind;
    // +D images share the extension with +3 disks; their format block tells them apart.
    const int format = document.FindBlockOfType(0, commondisktypeinfo);
    if (format < 0) return kind;
    blocktypes type;
    std::string params;
    document.GetBlockParams(format, type, params);
    return IndexOfText(kMgtFormatNames, ParamField(params, 1)) >= ml_mgt ? imgfile : kind;
}

filetypes LoadFromStream(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options,
                         bool* damaged) {
    RegisterMetaFileCodec();
    if (damaged) *damaged = false;
    filetypes kind = KindFromFileName(options.fileName);
    const int blocksBefore = countFileBlocks(document);
    const TCommonDiskImage* imageBefore = document.DiskImage().get();
    document.BeginUpdate();
    std::uint8_t code = 1;
    bool read = false;
    if (kind == luntertapefile || kind == warajevotapefile) {
        code = loadTapeImage(document, bytes, options, kind);
        read = true;
    } else if (kind == dskfile) {
        code = loadDiskImage(document, bytes, options, kind);
        read = true;
    } else if (TReader reader = readerOf(kind)) {
        code = reader(document, bytes, options);
        read = true;
    }
    document.EndUpdate();
    if (code == 0) {
        // The image this load attached.
        const TCommonDiskImage* image = document.DiskImage().get();
        const int broken = damaged && image && image != imageBefore ? image->IncompleteFileCount() : 0;
        if (broken > 0) {
            if (options.ui) options.ui->warning(Format(kDamagedDiskMessage, {broken}));
            *damaged = true;
        }
        return kind;
    }
    if (damaged && read && countFileBlocks(document) > blocksBefore) {
        *damaged = true;
        return kind;
    }
    return invalidfile;
}

filetypes LoadSpectrumFile(TSpectrumFile& document, const std::string& path, TLoadOptions options, bool* damaged) {
    if (damaged) *damaged = false;
    bytestring bytes;
    if (!ReadWholeFile(path, bytes, options.ui)) return invalidfile;
    options.fileName = path;
    options.fileSize = static_cast<std::int64_t>(bytes.size());
    return LoadFromStream(document, bytes, options, damaged);
}

bool SaveToBytes(const TSpectrumFile& document, const std::string& fileName, bytestring& out, bool& notAllSaved,
                 TUserInterface& ui) {
    RegisterMetaFileCodec();
    notAllSaved = false;
    out.clear();
    TWriter writer = writerOf(SaveKindOf(document, fileName));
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
