// CSW ("Compressed Square Wave") files: a tape recorded as pulse lengths in samples.
//
// A file becomes a version block, for version 2 files a description block, a signal level
// block and one cswrecordingblock whose data is the unpacked RLE pulse stream (csw.h). CSW
// files are read only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "library/fileio.h"

namespace qw {

class TSpectrumFile;

inline constexpr std::string_view kCswSignature = "Compressed Square Wave";  // followed by 1Ah
inline constexpr std::size_t kCswSignatureSize = 25;  // signature, 1Ah, major, minor
inline constexpr std::size_t kCswHeader1Size = 7;     // rest of a version 1 header
inline constexpr std::size_t kCswHeader2Size = 27;    // rest of a version 2 header

inline constexpr std::string_view kCswPulsesQuestion =
    "There are %d pulses in the CSW file, but there\n\nshould be %d instead. Load anyway?";

// Reads a CSW file of version 1 (RLE) or 2 (RLE or Z-RLE). Result codes are TCswResult (csw.h);
// code 1 when the user declined to load a file whose pulse count differs from its header. On
// a failure no recording block is added; the information blocks before it stay.
std::uint8_t LoadCsw(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options);

}  // namespace qw
