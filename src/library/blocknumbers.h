// Naming a block by its number: the number the block list shows in its "No.:" column and
// `qw blocks` prints in its first column. Blocks that belong together (a program and its
// variables, data and its turbo data addition) share one number, so a number names a group;
// a command takes the block of the group that it works on.
#pragma once

#include "common/userinterface.h"
#include "library/blocktypes.h"
#include "library/spectrumfile.h"

namespace qw {

// The first block of group `number` whose type is one of `types` (any type when `types` is
// empty). -1 after "No block <number>: the blocks are numbered 1 to <highest>" when no block
// has that number, or after "Block <number> holds no <what>" when the group has no block of
// those types.
int BlockOfNumber(const TSpectrumFile& document, int number, const TBlockArray& types, const std::string& what,
                  TUserInterface& ui);

// The bytes that block number `number` holds: its data, with the parts of a split data block
// (a program and its variables) joined again as the file stores them. False, after the
// message of BlockOfNumber, when no block has that number, or after "Block <number> holds no
// data" when it is an information block without a length.
bool BlockNumberData(const TSpectrumFile& document, int number, bytestring& data, TUserInterface& ui);

}  // namespace qw
