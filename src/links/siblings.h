// The family of tools that exchange blocks: the table of the eleven tools, their display names,
// where their programs are found, and the local-socket names under which running tools answer.
//
// A running tool listens under one name per tool and user, in the user's private runtime folder;
// a tool started as an editing dialog (/ASDIALOG=YES) listens under a name that also holds its
// process id, so that the tool hosting it finds exactly the process it started.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

namespace qw {

enum TSiblingIndex : int {
    st_wayfarn = 0,
    st_brickmere = 1,
    st_glimmerd = 2,
    st_colourcrafter = 3,
    st_quillwork = 4,
    st_cherrow = 5,
    st_tallyquest = 6,
    st_forgemark = 7,
    st_hubwarden = 8,
    st_glyphwick = 9,
    st_iconwick = 10,
};

inline constexpr int kSiblingCount = 11;

struct TSiblingTool {
    std::string_view titlePrefix;  // the name followed by four blanks
    std::string_view keyName;      // the settings key name before squeezing
    std::string_view executable;   // the program's file name
};

// The row of a tool; the row of this editor for an index out of range.
const TSiblingTool& SiblingTool(int index);

// The name shown in messages: the title prefix without its blanks ("Colourcrafter").
QString SiblingDisplayName(int index);

// Letters and digits kept, blanks turned into "_", everything else dropped
// ("Quillwork Second Edition" gives "Quillwork_Second_Edition").
std::string SqueezedKeyName(std::string_view name);

// The program of a tool: the "Path" its settings hold (when that file exists), else the
// executable of that name beside this program, else on the search path. Empty when none.
QString FindSiblingPath(int index);

// The socket name under which a running tool answers, and the one of a tool running as an
// editing dialog in process `pid`.
QString SiblingServerName(int index);
QString SiblingDialogServerName(int index, qint64 pid);

}  // namespace qw
