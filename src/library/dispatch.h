// The load and save dispatchers: choose the reader or writer of a file by its kind.
#pragma once

#include <string>
#include <string_view>

#include "common/bytes.h"
#include "common/safefile.h"
#include "library/blocktypes.h"
#include "library/fileio.h"
#include "library/filekinds.h"

namespace qw {

class TSpectrumFile;

inline constexpr const char* kUnsupportedSaveMessage = "Could not save unsupported file format!";
inline constexpr const char* kNotAllSavedMessage = "Not all blocks could be saved!";
// The warning for a disk image with files that could not be read whole (%d: how many).
inline constexpr const char* kDamagedDiskMessage =
    "%d file(s) of the disk image could not be read whole (sectors outside the disk or in a loop, missing "
    "parts). Saving would lose the rest of them, so the disk is saved only under another name.";

// Whether a block only tells facts about the file a reader read (its kind, size and version, a
// recording's description and starting level) instead of holding something of it.
bool IsFileFactBlock(blocktypes type);

// Whether files of the kind can be loaded / saved here.
bool CanLoadKind(filetypes kind);
bool CanSaveKind(filetypes kind);

// The kind a document is written as under `fileName`: the kind of its extension, except that
// a .dsk name gets the IMG writer when the document describes a +D disk.
filetypes SaveKindOf(const TSpectrumFile& document, const std::string& fileName);

// Loads the file's bytes into the document by the kind of options.fileName. The result is the
// kind (as the content checks settled it), or invalidfile when the kind has no reader or the
// reader failed; the blocks read before a failure stay in the document. With `damaged` given,
// a reader that failed after it had read blocks of the file (a file cut short, a broken
// record) counts as a load of those blocks: the result is the kind and *damaged is set. A disk
// image holding files that could not be read whole is damaged too (after kDamagedDiskMessage
// as a warning): saving it over its file would lose what the disk still holds of them.
filetypes LoadFromStream(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options,
                         bool* damaged = nullptr);

// Reads the file at `path` and loads it as above; invalidfile when it cannot be read.
filetypes LoadSpectrumFile(TSpectrumFile& document, const std::string& path, TLoadOptions options,
                           bool* damaged = nullptr);

// Writes the document in the format of the kind of `fileName` into `out`. False, with the
// message shown, when the kind has no writer or the writer failed; notAllSaved tells that
// some blocks could not be represented (the bytes are still valid).
bool SaveToBytes(const TSpectrumFile& document, const std::string& fileName, bytestring& out, bool& notAllSaved,
                 TUserInterface& ui);

// The save dispatcher: writes the document to `fileName` in the format of its kind, through
// SaveFile (common/safefile.h). The file is replaced only when the whole new content was
// written; "Not all blocks could be saved!" is shown as a warning and the save still succeeds.
bool SaveBlockList(const TSpectrumFile& document, const std::string& fileName, TUserInterface& ui);

}  // namespace qw
