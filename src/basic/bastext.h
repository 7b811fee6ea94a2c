// BAS text: the plain-text form of one BASIC program with its variables, as the BASin editor
// writes it, turned into program and variables bytes and back.
//
// The text has line numbers or labels, keyword texts, backslash escapes for the Spectrum
// characters without a text form, "\{...}" groups for colour control codes, and "Var" lines for
// the run-time variables. The file kind that holds it is in library/bastextfile.h.
//
// What no program line or Var line gives back goes into lines of our own, which other readers
// of BAS text take for comments: "#qw program-bytes" and "#qw variables-bytes" with bytes in
// hexadecimal ("00 14 FF FF ...") that stand where the line stands (bytes after a program's last
// whole line, a line that no text gives back, the variables area from a record that cannot be
// read), and "#qw no-enter" after a program line that ends without its ENTER.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basic/tokenize.h"
#include "common/bytes.h"
#include "common/userinterface.h"
#include "vocabulary/tokens.h"

namespace qw {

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
// "%d": the bytes of program and variables together, and kMaxProgramBytes48K.
inline constexpr const char* kBasDataTooBigMessage = "BASIC/variables Data too big (%d bytes, max. %d)!";
// A byte below 32 other than tab, carriage return and line feed: such a file is no text.
// "%d": the byte, the line (counted from 1).
inline constexpr const char* kBasControlCharacterMessage = "Control character %d in line %d: not a BAS text file!";
inline constexpr const char* kBasReadingErrorMessage = "BAS reading error!";
inline constexpr const char* kBasMemoryErrorMessage = "Memory error!";
// A "Var" line without the form "Var name: type" or with a type other than Num, Str, NumFOR,
// NumArray(...) and StrArray(...); "%s" is the line.
inline constexpr const char* kBasInvalidVarLineMessage = "Invalid variable definition (%s)!";
// A "#qw program-bytes" or "#qw variables-bytes" line whose bytes are not hexadecimal pairs;
// "%s" is the line.
inline constexpr const char* kBasInvalidBytesLineMessage = "Invalid bytes line (%s)!";

// The most program and variables bytes a 48K Spectrum loads as one program: from PROG (23755
// without microdrives) up to RAMTOP (65367 after NEW), less what the ROM keeps for itself while
// LOAD "" makes room for them: the 80 bytes its memory check always leaves free, the 34 bytes
// of LOAD's two headers in the workspace, 6 bytes for the end marker of the variables and the
// edit line LOAD "" with its ENTER and end marker, and 20 bytes of machine stack (the GO SUB
// end marker, the error address and LOAD's calls down to the memory check). 128K BASIC has the
// same room; microdrives and disk interfaces move PROG up and leave less.
inline constexpr int kMaxProgramBytes48K = (65367 + 1 - 23755) - 80 - 34 - 6 - 20;  // 41473

// ---- Tokenizing source lines ----

// Tokenizes BASIC source lines into program bytes: each line gets the keyword replacement of
// typing in the token mode and is then tokenized with the BAS item lengths (14: 6 bytes,
// 15..21: 2 bytes, everything else 1) and no hook; hidden numbers and DEF FN placeholders are
// added. A line starting with a line number begins a program line; any other non-empty line adds
// a further statement (":") to the current one. Messages are those of WriteProgramLine and the
// one for a number without a 5-byte form; false after the first of them.
bool BasLinesToProgram(const std::vector<bytestring>& lines, TTokenMode mode, const TByteSink& stream,
                       TUserInterface& ui);
// The same into a byte string, which is replaced only on success.
bool BasLinesToProgram(const std::vector<bytestring>& lines, TTokenMode mode, bytestring& program,
                       TUserInterface& ui);

// ---- Reading and writing whole texts ----

// The parts of one program as a BAS text holds them.
struct TBasProgram {
    std::string name;     // for the comment line that opens the program
    int autostart = -1;   // the "auto" line; -1 for none
    bytestring program;
    bytestring variables;
};

// Reads a whole BAS text into program and variables bytes and the auto-start line (-1 for
// none). False with `error` set to the reader's message; the line tokenizer's messages go to ui.
// In program text a "\#" escape stands for its byte as it is (never part of a keyword or a
// number), and "\#014" with five more "\#" escapes for a hidden number as stored. Numbered
// lines that do not ascend (repeated line 0 of some tools) are kept in the order of the text;
// the first of them is reported through ui as a warning ("Line number must be greater than %d
// (%d)!"). So are line numbers from 10000 to 65535, in program lines and the "auto" line
// ("Invalid line number (%d)!", an error above 65535). A text holding a control character
// other than tab, carriage return and line feed is refused (kBasControlCharacterMessage).
bool BasTextToProgram(std::string_view text, bytestring& program, bytestring& variables, int& autostart,
                      std::string& error, TUserInterface& ui);

// Appends the BAS text lines of one program (a separator first when `lines` is not empty), from
// which the reader gives its bytes back. `warnings` receives what the editor would say of the
// program: "Size of program line %d exceeds file size!" for a last line that runs past the
// block, "Error reading variables datablock!" for a variables record that cannot be read (their
// bytes are written as bytes lines).
void BasProgramToLines(const TBasProgram& program, std::vector<bytestring>& lines,
                       std::vector<std::string>* warnings = nullptr);

// The lines joined, each ended by CR LF.
bytestring JoinBasLines(const std::vector<bytestring>& lines);

// The BAS text lines of the whole program lines of program bytes, one per line ("%4d" line
// number, then the text), made so that the reader gives every line back byte for byte: the
// text reads as the keywords and characters it holds, and "\#" escapes stand wherever the
// reader would otherwise give other bytes back (blanks it would trim or take for a keyword's
// own, tokens in strings and remarks, hidden numbers that the text in front of them does not
// give, number texts without one); a line that still would not come back is written with every
// byte escaped, a line without its ENTER is followed by "#qw no-enter", and a line that no text
// gives back is written as "#qw program-bytes" lines. DEF FN parameters without placeholders
// get them, as the reader adds them. `rest` receives the bytes after the last whole line.
std::vector<bytestring> BasProgramLines(std::string_view program, std::string_view* rest = nullptr);

}  // namespace qw
