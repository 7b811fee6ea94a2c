// Text files and POKE trainer files as block documents.
//
// A text file or an editor document file becomes one block holding the whole file unchanged.
// A POKE file (lines of trainer names and memory pokes with the line letters N, M, Z and Y)
// becomes the trainer blocks the TZX reader makes from a "POKEs" custom block. Both readers
// are read only and show no messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "library/fileio.h"
#include "library/filekinds.h"

namespace qw {

class TSpectrumFile;

// Appends the file information blocks and one block with all the bytes: a tzxasciiblock for
// `textfile`, a tzxquillworkblock for `qwdfile` and `qwlfile`, a quillworkdocument for
// `qwefile`. 0 on success, 1 for any other kind (nothing is added then).
std::uint8_t LoadTextFile(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options,
                          filetypes kind);

// Appends the file information blocks, a tzxpoketrainerlist "Poke file" and, joined to it, a
// tzxtrainerblock per N line and a tzxpokeblock per M or Z line, up to a Y line. Always 0.
std::uint8_t LoadPokeFile(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options);

}  // namespace qw
