// Writing documents as TZX tape images, the inverse of the TZX reader (tzx.h).
//
// Each block group becomes one TZX block, built from the group's block types, data and block
// parameters, with defaults for parameters that a block composed by hand lacks. A file starts
// as version 1.13 and is raised to 1.20 or 1.21 when a block needs the newer version. Blocks
// that TZX cannot hold set the not-all-saved flag instead of failing the save. Result codes
// and messages are those of the reader (TTzxResult, TzxErrorMessage).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "library/fileio.h"

namespace qw {

class TSpectrumFile;
class TUserInterface;

// Version levels of the file being written: 0 = 1.13, 1 = 1.20, 2 = 1.21.
inline constexpr int kTzxLevel113 = 0;
inline constexpr int kTzxLevel120 = 1;
inline constexpr int kTzxLevel121 = 2;

// The description 2 a generalized pilot/sync or data header gets so that it shows the
// values that were actually written.
struct TTzxHeaderUpdate {
    int index = -1;
    std::string description2;
};

// Shows the written counts in the generalized headers of the document after a good save.
void ApplyHeaderUpdates(TSpectrumFile& document, const std::vector<TTzxHeaderUpdate>& updates);

// What one save learns besides the bytes.
struct TTzxWriteState {
    int versionLevel = kTzxLevel113;  // the highest level a written block asked for
    bool oldVersion = false;      // a block was written that only files below 1.20 define
    bool notAllSaved = false;     // some block could not be represented
    bool convertedPause = false;  // a PZX pause was written as a TZX pause
    std::vector<TTzxHeaderUpdate> headerUpdates;  // for blocks of the document itself
};

// Appends the TZX blocks of all blocks of the document to `out` (no file header); the state
// tells which version the file needs. Meta blocks are written in place as the blocks they
// hold. With a progress channel a progress display runs over the block indexes. Stops at the
// first error; what was written stays in `out`.
std::uint8_t WriteTzxBlocks(const TSpectrumFile& document, bytestring& out, TTzxWriteState& state,
                            TUserInterface* progress = nullptr);

// Writes the document as a TZX file into `out` (replaced). The not-all-saved flag is also set
// when the file had to be raised to 1.20 or 1.21 while it holds blocks that only older
// versions define. Blocks that a reader of the newer version would misread (emulation info
// and snapshot blocks, which have no length field, and unknown blocks with an ID the newer
// version defines differently) are then left out, so that the file stays readable. The message
// of a failure code is shown when options ask for it.
std::uint8_t SaveTzx(const TSpectrumFile& document, bytestring& out, TTzxWriteState& state,
                     const TSaveOptions& options);
std::uint8_t SaveTzx(const TSpectrumFile& document, bytestring& out, bool& notAllSaved, const TSaveOptions& options);

// The writer of the save dispatcher. After a successful save, generalized pilot/sync and
// data headers whose shown symbol counts differ from what was written are brought in step.
std::uint8_t SaveTzx(TSpectrumFile& document, bytestring& out, bool& notAllSaved, const TSaveOptions& options);

}  // namespace qw
