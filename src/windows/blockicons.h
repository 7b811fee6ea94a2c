// The pictures of the block list: one 16 x 16 icon per family of block types, the marker of
// the current block and the toolbar pictures of the block commands. All are drawn at run
// time, so the program carries no image files.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "library/blocktypes.h"

namespace qw {

inline constexpr int kBlockIconSize = 16;

// The families of block types that share one icon.
enum class TBlockIconFamily {
    bf_unknown,    // no block, or a type this table does not know
    bf_header,     // program, bytes, screen, custom and other file headers (a tag)
    bf_array,      // number and character array headers
    bf_program,    // BASIC programs and BASIC loaders
    bf_variables,  // variables areas
    bf_code,       // machine code and other memory data
    bf_screen,     // screens, pictures, character maps, tiles
    bf_memory,     // RAM pages and snapshots
    bf_info,       // registers, hardware and file information
    bf_text,       // text, message and archive information
    bf_pulses,     // turbo data, pulses, tones and sampled signals
    bf_tapeflow,   // pauses, stops, jumps, loops and other tape flow control
    bf_group,      // TZX groups, meta blocks, sub-directories
    bf_disk,       // disk formats, disk information and disk files
    bf_broken,     // broken and fragmentary data
};

inline constexpr int kBlockIconFamilyCount = static_cast<int>(TBlockIconFamily::bf_broken) + 1;

TBlockIconFamily BlockIconFamily(blocktypes type);

// The picture of a family (16 x 16, transparent background).
QImage BlockFamilyImage(TBlockIconFamily family);
// The icon of a block type; pictures are made once and shared.
const QPixmap& BlockTypePixmap(blocktypes type);
QIcon BlockTypeIcon(blocktypes type);

// The marker in front of the current block (16 x 16).
QImage CurrentBlockMarkerImage();

// The picture of a list row's first column: the marker slot (empty unless `current`) and the
// type icon side by side (32 x 16).
const QPixmap& BlockRowPixmap(blocktypes type, bool current);

// Toolbar pictures of the block commands.
enum class TBlockCommandIcon {
    ci_copy,
    ci_cut,
    ci_paste,
    ci_delete,
    ci_movedown,
    ci_moveup,
    ci_explode,
    ci_compose,     // the data block composer
    ci_bytes,       // the byte editor
    ci_pulses,      // the pulse sequence editor
    ci_header,      // the header changer
    ci_attributes,  // the file attributes
};

QImage BlockCommandImage(TBlockCommandIcon command);
QIcon BlockCommandIcon(TBlockCommandIcon command);

}  // namespace qw
