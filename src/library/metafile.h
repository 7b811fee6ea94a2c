// Meta files (.thm): the library's own lossless container for the blocks of a document.
//
// A meta file is a 41-byte header followed by one record per block: type, data length, pause,
// description parameters, data, and load address / skip / expand. Block numbers are stored as
// offsets from the first written block, so that the groups survive. The same bytes are the
// data of a metablock (a collapsed TZX group) and, behind a length word, the block clipboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "library/fileio.h"

namespace qw {

class TSpectrumFile;
class TUserInterface;

// Result codes of the meta-file reader and writer; 0 is success.
enum TMetaFileError : std::uint8_t {
    mf_ok = 0,
    mf_writeerror = 1,
    mf_unexpectedend = 2,
    mf_readerror = 3,
    mf_badsignature = 4,
    mf_unknownblock = 5,
    mf_internalerror = 6,
};

inline constexpr std::string_view kMetaFileSignature = "Tarnhollow Meta File";
inline constexpr std::size_t kMetaFileHeaderSize = 41;
inline constexpr std::size_t kMetaRecordHeaderSize = 34;
inline constexpr std::int32_t kMetaFileVersion = 104;  // version 1.04, times 100; later ones are refused

// The registered clipboard format whose data is a block clipboard payload.
inline constexpr const char* kBlockClipboardFormat = "Brickmere file";

// The message of a code; empty for 0 and for codes the format does not have.
std::string MetaFileMessage(std::uint8_t code);

// The reader of the load dispatcher: adds the file information blocks (file kind, and a
// version block after a valid header), then appends the blocks of the meta file. Progress
// goes to options.ui when options.showProgress is set; the message of a failure code is shown
// when options.showErrors is set. Blocks read before a failure stay in the document.
std::uint8_t LoadMetaFile(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options);

// The writer of the save dispatcher: the whole document as a meta file, without its version
// and file information blocks (a FILE TYPE block naming a DSK variant is kept). notAllSaved is
// always cleared. On failure `out` is empty and the message is shown when options ask for it.
std::uint8_t SaveMetaFile(const TSpectrumFile& document, bytestring& out, bool& notAllSaved,
                          const TSaveOptions& options);

// Appends the blocks of the meta file `bytes` to the document. With info the file kind blocks
// (thmfile, crcText, fileSize) come first and a version block follows a valid header. With a
// progress channel the reader begins a progress display (maximum: the byte count) and reports
// the position after each record; ending the display is the caller's. No message is shown.
std::uint8_t ReadMetaFile(TSpectrumFile& document, std::string_view bytes, bool withInfo,
                          std::string_view crcText = {}, std::int64_t fileSize = 0,
                          TUserInterface* progress = nullptr);

// Appends the document as a meta file to `out`; with includeAll every block is written,
// otherwise the information blocks are left out as for SaveMetaFile. With a progress channel
// the writer begins a progress display (maximum: the block count minus 1) and reports each
// written block. On failure `out` is left as it was. No message is shown.
std::uint8_t WriteMetaFile(const TSpectrumFile& document, bytestring& out, bool includeAll,
                           TUserInterface* progress = nullptr);

// The description text of a parameter text: the inverse of ParseParameters for a description
// format (its two parts joined by byte 0). Every specifier takes the next value: %d a decimal
// number, %x a hexadecimal one, %s any text without byte 0; numbers get the specifier's
// width and precision as Format gives them. Nothing when a value does not fit its specifier or
// the number of values differs from the number of specifiers. An empty parameter text is one
// empty value for a format with specifiers and no value for a format without.
std::optional<std::string> FormatFromParameters(std::string_view params, std::string_view format);

// Installs the meta-file reader and writer as the block store's codec, used by
// ExpandMetaBlock and CollapseTzxGroup.
void RegisterMetaFileCodec();

// ---- The block clipboard payload: a signed 32-bit length N, then N bytes of a meta file ----

// All blocks of `blocks` as block clipboard data in `out` (replaced). On failure `out` is empty.
std::uint8_t WriteBlockClipboardData(const TSpectrumFile& blocks, bytestring& out);

// The blocks at `indexes` of the document, each with the data addition of its group, in list
// order; consecutive blocks of one number stay joined.
std::uint8_t CopyBlocksToClipboardData(const TSpectrumFile& document, const std::vector<int>& indexes,
                                       bytestring& out);

// Appends the blocks of block clipboard data to `blocks`. A negative length holds no blocks
// (code 0, nothing added); data too short for the length word gives code 2; a length beyond
// the data reads only the bytes present.
std::uint8_t ReadBlockClipboardData(std::string_view data, TSpectrumFile& blocks);

}  // namespace qw
