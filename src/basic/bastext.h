// BAS text files: the plain-text form of one BASIC program with its variables, as the BASin
// editor writes it.
//
// Reading turns the text into a program header block and a data block, exactly as a tape holds
// them; writing turns such a pair back into text. The text has line numbers or labels, keyword
// texts, backslash escapes for the Spectrum characters without a text form, "\{...}" groups for
// colour control codes, and "Var" lines for the run-time variables.
//
// The reader reports its failures as message texts; the writer has result codes whose messages
// share one table with the BASin code and data file readers (codes 1 to 4).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basic/tokenize.h"
#include "basic/tokens.h"
#include "common/bytes.h"
#include "common/userinterface.h"
#include "library/fileio.h"

namespace qw {

class TSpectrumFile;

// ---- Reader messages ("%d" and "%s" are filled in) ----
inline constexpr const char* kBasLabelsAndNumbersMessage = "Labels and line numbers cannot be used together!";
inline constexpr const char* kBasNoLabelReferenceMessage = "No reference for label found (%s)!";  // "@" + name
inline constexpr const char* kBasDuplicateLabelMessage = "Duplicate label (%s)!";
inline constexpr const char* kBasLineNumberTooBigMessage = "Line number too big (%d)!";
inline constexpr const char* kBasMissingLabelMessage = "Missing label after label indicator (@)!";
inline constexpr const char* kBasInvalidLineNumberMessage = "Invalid line number (%d)!";
inline constexpr const char* kBasLineNumberOrderMessage = "Line number must be greater than %d (%d)!";
inline constexpr const char* kBasMissingBraceMessage = "Missing } after color attributes!";
inline constexpr const char* kBasGeneratingMessage = "Error generating BASIC block!";
inline constexpr const char* kBasDataTooBigMessage = "BASIC/variables Data too big!";
inline constexpr const char* kBasReadingErrorMessage = "BAS reading error!";
inline constexpr const char* kBasMemoryErrorMessage = "Memory error!";
// A "Var" line without the form "Var name: type" or with a type other than Num, Str, NumFOR,
// NumArray(...) and StrArray(...); "%s" is the line.
inline constexpr const char* kBasInvalidVarLineMessage = "Invalid variable definition (%s)!";

// Result codes of the BAS text writer. Codes 1 to 4 are those of the BASin code and data file
// readers, which share the message table.
enum TBasResult : std::uint8_t {
    bs_ok = 0,
    bs_headermismatch = 5,       // "Basic header mismatch!"
    bs_missingbody = 6,          // "Missing Basic body!"
    bs_wrongheadersize = 7,      // "Wrong header size!"
    bs_internalerror = 8,        // "Internal error!"
    bs_programtoobig = 9,        // "Basic program too big!"
    bs_bodieswithoutheaders = 10,  // "There are bodies without headers!"
    bs_toomanyprograms = 15,     // "Too many Basic programs (max. 1 allowed)!"
    bs_readfailed = 16,          // LoadBasText: the reader failed; its message is a text of its own
};

// The message of a result code of the shared table (BASin readers 1..4, BAS writer 5..15);
// empty for 0 and codes without a message.
std::string_view BasErrorMessage(int code);

// The header name of the program when no name is given: the file name without its folder.
std::string BasProgramName(std::string_view fileName);

// ---- Tokenizing source lines ----

// Tokenizes BASIC source lines into program bytes: each line gets the keyword replacement of
// typing in the token mode and is then tokenized with the BAS item lengths (14: 6 bytes,
// 15..21: 2 bytes, everything else 1) and no hook; hidden numbers and DEF FN placeholders are
// added. A line starting with a line number begins a program line; any other non-empty line adds
// a further statement (":") to the current one. Messages are those of WriteProgramLine and the
// one for a number without a 5-byte form; false after the first of them.
bool BasLinesToProgram(const std::vector<bytestring>& lines, Ttokenmode mode, const TByteSink& stream,
                       TUserInterface& ui);
// The same into a byte string, which is replaced only on success.
bool BasLinesToProgram(const std::vector<bytestring>& lines, Ttokenmode mode, bytestring& program,
                       TUserInterface& ui);

// ---- Reading ----

// Reads a BAS text into the document: the file information blocks, then one program header
// block named `programName` (cut or padded to 10 characters) and one data block holding the
// program and variables bytes (no header and data block for an empty program). On failure
// nothing is added, `error` holds the message and it is shown when `showErrors` is set; the
// messages of the line tokenizer go to `ui` as they occur. True on success (error empty).
bool ReadBasText(std::string_view programName, TSpectrumFile& document, std::string_view text, std::string& error,
                 bool showErrors, TUserInterface* ui = nullptr, std::string_view crcText = {},
                 std::int64_t fileSize = -1);

// The reader for the load dispatcher: the program is named after options.fileName without its
// folder. 0 on success, bs_readfailed after a failure.
std::uint8_t LoadBasText(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options);

// ---- Writing ----

// Writes the document's one program (a tape program header and the data block after it, split
// or not) as BAS text, lines ended by CR LF. Blocks that have no place in a BAS file are
// skipped and set notAllSaved, as does a variables area that ends in an unreadable record.
// Returns a TBasResult; `text` is replaced only on success. With showErrors the code's message
// goes to ui.
std::uint8_t WriteBasText(const TSpectrumFile& document, bytestring& text, bool& notAllSaved, TUserInterface* ui,
                          bool showErrors);

// The writer for the save dispatcher.
std::uint8_t SaveBasText(const TSpectrumFile& document, bytestring& out, bool& notAllSaved,
                         const TSaveOptions& options);

// Exactly the text that saving only this program as a BAS file would write. `blockIndex` is a
// tape program header, or a data block behind one (a split program or variables part too). A
// `programblock` without a header (a snapshot's) is written without name and auto-start line,
// with the `varsblock` of its group. False with a message through ui otherwise.
bool ProgramToBasText(const TSpectrumFile& document, int blockIndex, bytestring& text, TUserInterface& ui);

// The BAS text lines of program bytes, one per program line ("%4d" line number, then the text).
std::vector<bytestring> BasProgramLines(std::string_view program);

}  // namespace qw
