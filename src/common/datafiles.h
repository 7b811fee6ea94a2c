// Files shipped with the program in data/ (grammars, syntax help, the user guide, the sample
// tape): where they are looked for.
#pragma once

#include <string>
#include <vector>

namespace qw {

// The folders searched for a shipped file, in order: the program's folder, its data/
// subfolder, then the installed data folder (InstalledDataFolder) when it exists, else the
// data/ folder of the source tree the program was built from (so that a program run from its
// build tree finds them).
std::vector<std::string> DataFolders(const std::string& programFolder);

// Where an installation puts the shipped files, found from the program's folder:
// <prefix>/share/quillwork for a program in <prefix>/bin, so that an installed tree still
// finds them after it is moved. Empty when programFolder is empty.
std::string InstalledDataFolder(const std::string& programFolder);

// The folder of the running program; empty when it cannot be found out.
std::string ProgramFolder();

// The path of the first file or folder of that name (a relative path) in the folders; empty
// when there is none.
std::string FindDataFile(const std::vector<std::string>& folders, const std::string& name);

}  // namespace qw
