// Running files in other programs: the table that maps file extensions to a program, its
// parameters and its start directory, written with placeholders for the paths of the program
// ("[AppLongFilePath]") and of the file to run ("[DestShortFilePath]"); the table's place in the
// settings; and turning a row into the program and argument list that are started.
//
// Parameters are split into arguments before the placeholders are put in, and a placeholder's
// value is never read again, so no file name can add arguments or change the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/settings.h"

namespace qw {

inline constexpr const char* kNoValidApplicationMessage = "No valid application found!";
inline constexpr const char* kRunFileErrorMessage = "Error running destination file!";
inline constexpr const char* kExecuteObjectErrorMessage = "Error executing file!";

// The settings group of the table (its own store: "Tarnhollow/Applications").
inline constexpr const char* kApplicationsOrganisation = "Tarnhollow";
inline constexpr const char* kApplicationsApplication = "Applications";

// The default texts of the standard row's three columns.
inline constexpr const char* kDefaultApplication = "[AppLongFilePath]";
inline constexpr const char* kDefaultParameters = "[DestShortFilePath]";
inline constexpr const char* kDefaultStartDirectory = "[AppLongDir]";

// The sixteen placeholders in their order of expansion.
inline constexpr std::string_view kPlaceholders[16] = {
    "[AppShortFile]",  "[AppShortDir]",  "[AppShortPath]",  "[AppShortFilePath]",
    "[AppLongFile]",   "[AppLongDir]",   "[AppLongPath]",   "[AppLongFilePath]",
    "[DestShortFile]", "[DestShortDir]", "[DestShortPath]", "[DestShortFilePath]",
    "[DestLongFile]",  "[DestLongDir]",  "[DestLongPath]",  "[DestLongFilePath]",
};

struct TApplicationRow {
    std::string id;         // the format's ID, "1" for an extension of no known format, "0" standard
    std::string extension;  // upper case, no dot; empty in the standard row
    std::string application;
    std::string parameters;
    std::string startDirectory;

    bool operator==(const TApplicationRow&) const = default;
};

// One row of the read-only formats table: ID, "Simple tape files (*.TAP)", "TAP".
struct TFormatRow {
    std::string id;
    std::string format;
    std::string extension;
};

// "0|standard (all files)|*.*", "1|user-defined|", then one row per extension of every file
// kind, numbered from 2 in kind order.
const std::vector<TFormatRow>& SpectrumFormats();

// The ID of an extension in the formats table; "1" when no format has it.
std::string FormatIdOf(std::string_view extension);

// Row 0 is the standard row, used for every extension without a row of its own.
class TApplicationsTable {
public:
    // The standard row before anything is loaded.
    TApplicationsTable();

    std::vector<TApplicationRow> rows;

    // The row of the extension (compared without regard to case), else the standard row.
    const TApplicationRow& RowFor(std::string_view extension) const;

    // Reads the table from its store: the standard row's values (their defaults where missing),
    // then one row per extension of "Special extensions". Without that value the table gets the
    // default rows: the Fuse emulator for tapes, snapshots and disks when `fusePath` is given.
    void Load(const TSettingsStore& store, const std::string& fusePath);
    void Save(TSettingsStore& store) const;
};

// The extensions the default rows give to the Fuse emulator.
const std::vector<std::string>& FuseExtensions();

// The Fuse emulator's program on the search path (fuse-gtk, fuse-sdl or fuse); empty when none.
std::string FindFuse();

// A program on the search path ($PATH); empty when none is executable.
std::string FindProgramOnPath(std::string_view name);

// The path's values for the eight placeholders of one side, for the program or the file: the
// short forms are the long ones for an existing file (there are no 8.3 names here) and empty
// otherwise.
struct TPathForms {
    std::string shortFile, shortDir, shortPath, shortFilePath;
    std::string longFile, longDir, longPath, longFilePath;
};
TPathForms PathForms(const std::string& path);

// Puts the values of the placeholders (compared without regard to case) into the text, in one
// pass from left to right: the inserted values are not searched again.
std::string ExpandPlaceholders(std::string_view text, const std::string& application, const std::string& destination);

// The program that opens a file on this desktop: the Fuse emulator for the formats it runs,
// else xdg-open; empty when neither is installed.
std::string AssociatedApplication(const std::string& file);

// What is started: a program with an argument list in a folder.
struct TStartCommand {
    std::string program;
    std::vector<std::string> arguments;
    std::string directory;
};

// Splits a parameters text into arguments as a shell would split words (blanks separate,
// double and single quotes group), without any other shell meaning.
std::vector<std::string> SplitParameters(std::string_view text);

// The command for a file: the row of its extension (a symbolic link is followed to its
// target first), the associated application, the three texts expanded; parameters are left
// out for .com and .exe files. Without `runFile` a file without associated application fails;
// with it the lookup may come back empty. False when program, arguments and directory are all
// empty.
bool ResolveCommand(const TApplicationsTable& table, const std::string& file, bool runFile, TStartCommand& command);

}  // namespace qw
