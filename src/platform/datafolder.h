// Files shipped with the program in data/, for the windows: the lookup of common/datafiles.h
// (beside the program, in a data folder beside it, then in the installed data folder or, for a
// program in its build tree, the source tree).
#pragma once

#include <QString>

namespace qw {

// The path of a shipped file or folder (`relative` to data/, "help/index.html"), from the
// first of the folders that DataFolders(programFolder) lists. Empty when none exists.
QString FindDataPath(const QString& programFolder, const QString& relative);

}  // namespace qw
