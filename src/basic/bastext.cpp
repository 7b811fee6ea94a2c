#include "basic/bastext.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <map>
#include <new>
#include <optional>
#include <utility>

#include "basic/lineorder.h"
#include "basic/listing.h"
#include "common/format.h"
#include "document/items.h"
#include "vocabulary/numbers.h"

namespace qw {

namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kLiteral = 15;
constexpr std::uint8_t kInk = 16;
constexpr std::uint8_t kOver = 21;
constexpr std::uint8_t kAt = 22;
constexpr std::uint8_t kTab = 23;
constexpr std::uint8_t kPound = 96;
constexpr std::uint8_t kCopyright = 127;

// The highest line number a Spectrum takes from the keyboard; a program block holds up to 65535.
constexpr int kMaxBasLineNumber = 9999;
constexpr int kMaxStoredLineNumber = 65535;

// Our own lines for what no program line or Var line can give back. They begin with "#", so
// every other reader of BAS text takes them for comments:
//   #qw program-bytes 00 14 FF FF ...   these bytes stand in the program here, as they are
//   #qw variables-bytes 80 ...          these bytes follow the variables read so far
//   #qw no-enter                        the program line above ends without its ENTER
constexpr std::string_view kDirectivePrefix = "#qw ";
constexpr std::string_view kProgramBytesDirective = "program-bytes";
constexpr std::string_view kVariablesBytesDirective = "variables-bytes";
constexpr std::string_view kNoEnterDirective = "no-enter";
constexpr std::size_t kDirectiveBytesPerLine = 32;

// The token mode BAS text is read and written in: 48k keywords plus SPECTRUM and PLAY.
constexpr TTokenMode kBasTokenMode = tm_128k;

// Colour group letters for INK .. OVER (INVERSE has its own forms).
constexpr std::array<char, 6> kColourLetters = {'i', 'p', 'f', 'b', 'v', 'o'};


bool isLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool isAlnum(std::uint8_t c) { return isLetter(c) || isDigit(c); }
char toUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

int hexValue(std::uint8_t c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string formatted(const char* format, int value) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string formatted(const char* format, int first, int second) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, first, second);
    return buffer;
}

std::string formatted(const char* format, std::string_view text) {
    std::string out;
    const std::string_view f(format);
    const std::size_t at = f.find("%s");
    out.append(f.substr(0, at));
    out.append(text);
    out.append(f.substr(at + 2));
    return out;
}

// Whether text starts with the word, compared without regard to case.
bool startsWithNoCase(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (toUpper(text[k]) != toUpper(word[k])) return false;
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && byteAt(text, 0) <= 32) text.remove_prefix(1);
    while (!text.empty() && byteAt(text, text.size() - 1) <= 32) text.remove_suffix(1);
    return text;
}

std::string_view trimmedLeft(std::string_view text) {
    while (!text.empty() && byteAt(text, 0) <= 32) text.remove_prefix(1);
    return text;
}

// Item lengths of BAS text lines: a number item, literal characters and colour codes with
// their argument are one item each.
std::size_t basItemLength(const bytestring& line, std::size_t position) {
    const std::uint8_t c = byteAt(line, position - 1);
    if (c == kNumberMarker) return 6;
    if (c >= kLiteral && c <= kOver) return 2;
    return 1;
}

std::string unconvertibleNumberMessage(const std::string& number, int lineNumber) {
    return "Number " + number + " in line " + std::to_string(lineNumber) +
           " could not be converted into ZX-Spectrum format!";
}

// Keyword replacement and line tokenizing of one text line, appended to `output`. The states
// are carried by the caller from statement line to statement line.
bool tokenizeTextLine(bytestring line, TTokenMode mode, bool& keywordQuotes, bool& keywordRem,
                      TLineTokenizerState& state, std::vector<bytestring>& output, int lineNumber,
                      TUserInterface& ui) {
    const TItemLengthFunction itemLength = basItemLength;
    bool replaced = false;
    ReplaceKeywordsInLine(line, mode, keywordQuotes, keywordRem, itemLength, {}, replaced);
    std::string unconvertible;
    if (TokenizeLine(line, output, state, {}, itemLength, &unconvertible)) return true;
    if (!unconvertible.empty()) ui.error(unconvertibleNumberMessage(unconvertible, lineNumber));
    return false;
}

// A program line of the reader: its number and its text (escapes resolved, keywords as text),
// or program bytes to be copied as they are.
struct TTextProgramLine {
    int number = 0;
    bytestring text;
    bool stored = false;        // text holds program bytes as they stand
    bool withoutEnter = false;  // the line ends without its ENTER
};

bool tokenizeProgramLines(const std::vector<TTextProgramLine>& lines, TTokenMode mode, const TByteSink& stream,
                          TUserInterface& ui) {
    for (const TTextProgramLine& line : lines) {
        if (line.stored) {
            if (!stream(line.text)) return false;
            continue;
        }
        bool keywordQuotes = false;
        bool keywordRem = false;
        TLineTokenizerState state;
        std::vector<bytestring> output;
        if (!tokenizeTextLine(line.text, mode, keywordQuotes, keywordRem, state, output, line.number, ui))
            return false;
        if (!line.withoutEnter) {
            if (!WriteProgramLine(stream, line.number, output, ui)) return false;
            continue;
        }
        bytestring bytes;
        const TByteSink collect = [&bytes](std::string_view data) {
            bytes.append(data);
            return true;
        };
        if (!WriteProgramLine(collect, line.number, output, ui)) return false;
        if (bytes.size() > 4) {  // the ENTER that ends every written line goes, and its byte of the length
            bytes.pop_back();
            const unsigned length = getWordLE(bytes, 2) - 1u;
            bytes[2] = static_cast<char>(length & 0xFF);
            bytes[3] = static_cast<char>(length >> 8);
        }
        if (!stream(bytes)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

enum TLineKind { lk_check, lk_auto, lk_var, lk_comment, lk_numbered, lk_label, lk_program };

TLineKind kindOf(std::string_view line) {
    if (startsWithNoCase(line, "check")) return lk_check;
    if (startsWithNoCase(line, "auto")) return lk_auto;
    if (startsWithNoCase(line, "var")) return lk_var;
    if (line[0] == '#') return lk_comment;
    if (isDigit(byteAt(line, 0))) return lk_numbered;
    if (line[0] == '@') return lk_label;
    return lk_program;
}

// False, with the message, when the text holds a byte below 32 that no text file does: a BAS
// text writes its control codes as escapes, so NUL bytes and the like mean another kind of
// file. Tabs (dropped) and the line ends CR and LF are text.
bool onlyTextCharacters(std::string_view text, std::string& error) {
    int line = 1;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const std::uint8_t c = byteAt(text, k);
        if (c >= 32 || c == '\t') continue;
        if (c == '\n' || c == '\r') {
            if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
            ++line;
            continue;
        }
        error = Format(kBasControlCharacterMessage, {static_cast<int>(c), line});
        return false;
    }
    return true;
}

// The logical lines of a BAS text: physical lines (ended by CR LF, LF or CR) trimmed at both
// ends, a line ending in an odd number of backslashes joined with the next one, empty lines
// left out. A UTF-8 byte order mark at the start is no part of the text.
std::vector<bytestring> logicalLines(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string_view> physical;
    std::size_t start = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\r' || text[k] == '\n') {
            physical.push_back(text.substr(start, k - start));
            if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
            start = k + 1;
        }
    }
    if (start < text.size()) physical.push_back(text.substr(start));

    std::vector<bytestring> lines;
    for (std::size_t k = 0; k < physical.size(); ++k) {
        bytestring line(trimmed(physical[k]));
        while (true) {
            std::size_t backslashes = 0;
            while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') ++backslashes;
            if (backslashes % 2 == 0 || k + 1 >= physical.size()) break;
            line.pop_back();
            line += trimmed(physical[++k]);
        }
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

// Reads decimal digits from `position`, saturating far above any valid line number.
int readDecimal(std::string_view text, std::size_t& position) {
    long long value = 0;
    while (position < text.size() && isDigit(byteAt(text, position))) {
        value = std::min<long long>(value * 10 + (text[position] - '0'), 0x7FFFFFFF);
        ++position;
    }
    return static_cast<int>(value);
}

std::string readName(std::string_view text, std::size_t& position) {
    const std::size_t start = position;
    while (position < text.size() && isAlnum(byteAt(text, position))) ++position;
    return std::string(text.substr(start, position - start));
}

// A label definition: "@", the name, an optional ":"; `rest` gets the program text after it.
std::string labelDefinition(std::string_view line, std::string_view& rest) {
    std::size_t position = 1;
    std::string name = readName(line, position);
    if (position < line.size() && line[position] == ':') ++position;
    rest = trimmed(line.substr(position));
    return name;
}

class TBasReader {
public:
    TBasReader(std::string_view text, TUserInterface& ui) : lines_(logicalLines(text)), ui_(ui) {}

    // Fills program and variables; false with error set.
    bool Read(bytestring& program, bytestring& variables, int& autostart, std::string& error) {
        if (!collectLabels() || !produce()) {
            error = error_;
            return false;
        }
        const TByteSink sink = [&program](std::string_view bytes) {
            program.append(bytes);
            return true;
        };
        if (!tokenizeProgramLines(programLines_, kBasTokenMode, sink, ui_)) {
            error = kBasGeneratingMessage;
            return false;
        }
        variables = std::move(variables_);
        autostart = autostart_;
        for (const std::string& warning : warnings_) ui_.warning(warning);
        return true;
    }

private:
    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    // Reports only the first case of each kind.
    void warnOnce(bool& given, std::string message) {
        if (given) return;
        given = true;
        warnings_.push_back(std::move(message));
    }

    // A line number of a numbered line or the "auto" line: above 9999, where a Spectrum takes no
    // line from the keyboard but programs made otherwise have lines, it is kept with a warning;
    // above 65535 it fits no program.
    bool checkLineNumber(int number) {
        if (number > kMaxStoredLineNumber) return fail(formatted(kBasInvalidLineNumberMessage, number));
        if (number > kMaxBasLineNumber) warnOnce(numberWarned_, formatted(kBasInvalidLineNumberMessage, number));
        return true;
    }

    // The line number the next program line gets in label mode.
    int nextLabelNumber() const { return lastNumber_ < 0 ? 10 : lastNumber_ + 10; }

    // First pass: label definitions and line numbers.
    bool collectLabels() {
        bool labelMode = false;
        lastNumber_ = -1;
        for (const bytestring& line : lines_) {
            switch (kindOf(line)) {
                case lk_numbered: {
                    if (labelMode) return fail(kBasLabelsAndNumbersMessage);
                    std::size_t position = 0;
                    const int number = readDecimal(line, position);
                    if (!checkLineNumber(number)) return false;
                    // Text before the first numbered line is line 0. A line that does not
                    // follow in ascending order is kept where it stands, as programs made
                    // elsewhere hold them; the first one is reported.
                    if (lastNumber_ >= 0 && number <= lastNumber_)
                        warnOnce(orderWarned_, formatted(kBasLineNumberOrderMessage, lastNumber_, number));
                    lastNumber_ = number;
                    break;
                }
                case lk_label: {
                    std::string_view rest;
                    const std::string name = labelDefinition(line, rest);
                    if (name.empty()) return fail(kBasMissingLabelMessage);
                    labelMode = true;
                    const int number = nextLabelNumber();
                    if (number > kMaxBasLineNumber) return fail(formatted(kBasLineNumberTooBigMessage, number));
                    if (!labels_.emplace(name, number).second) return fail(formatted(kBasDuplicateLabelMessage, name));
                    if (!rest.empty()) lastNumber_ = number;
                    break;
                }
                case lk_program:
                    if (labelMode) {
                        const int number = nextLabelNumber();
                        if (number > kMaxBasLineNumber) return fail(formatted(kBasLineNumberTooBigMessage, number));
                        lastNumber_ = number;
                    } else if (lastNumber_ < 0) {
                        lastNumber_ = 0;
                    }
                    break;
                default:
                    break;
            }
        }
        return true;
    }

    // Second pass: program text lines and variables records in file order.
    bool produce() {
        bool labelMode = false;
        int last = -1;
        for (const bytestring& line : lines_) {
            switch (kindOf(line)) {
                case lk_check:
                    break;
                case lk_comment:
                    if (!readDirective(line)) return false;
                    break;
                case lk_auto:
                    if (!readAutostart(std::string_view(line).substr(4))) return false;
                    break;
                case lk_var:
                    if (!readVarLine(line)) return false;
                    break;
                case lk_numbered: {
                    std::size_t position = 0;
                    const int number = readDecimal(line, position);
                    if (!addProgramLine(number, std::string_view(line).substr(position), false, false)) return false;
                    last = number;
                    break;
                }
                case lk_label: {
                    std::string_view rest;
                    labelDefinition(line, rest);
                    labelMode = true;
                    if (!rest.empty()) {
                        last = last < 0 ? 10 : last + 10;
                        if (!addProgramLine(last, rest, true, false)) return false;
                    }
                    break;
                }
                case lk_program:
                    if (labelMode) {
                        last = last < 0 ? 10 : last + 10;
                        if (!addProgramLine(last, line, true, false)) return false;
                    } else if (last < 0) {
                        last = 0;
                        if (!addProgramLine(0, line, false, false)) return false;
                    } else {
                        // A further statement of the line before.
                        if (!addProgramLine(last, line, false, true)) return false;
                    }
                    break;
            }
        }
        return true;
    }

    bool addProgramLine(int number, std::string_view text, bool labelMode, bool statement) {
        bytestring converted;
        if (!convertProgramText(text, labelMode, converted)) return false;
        if (statement) {
            // A further statement of the last program line, past any stored bytes after it.
            for (auto line = programLines_.rbegin(); line != programLines_.rend(); ++line) {
                if (line->stored) continue;
                line->text += ':';
                line->text += converted;
                return true;
            }
        }
        programLines_.push_back({number, std::move(converted)});
        return true;
    }

    // A comment line, or one of our own lines for what program and Var lines cannot hold. A
    // "#qw" line with another word is a comment too.
    bool readDirective(std::string_view line) {
        if (!startsWithNoCase(line, kDirectivePrefix)) return true;
        std::string_view rest = trimmedLeft(line.substr(kDirectivePrefix.size()));
        const std::string_view word = rest.substr(0, std::min(rest.find(' '), rest.size()));
        rest.remove_prefix(word.size());
        if (SameText(word, kNoEnterDirective)) {
            if (!programLines_.empty() && !programLines_.back().stored) programLines_.back().withoutEnter = true;
            return true;
        }
        const bool program = SameText(word, kProgramBytesDirective);
        if (!program && !SameText(word, kVariablesBytesDirective)) return true;
        const std::optional<std::string> bytes = ParseHexBytes(rest);
        if (!bytes) return fail(formatted(kBasInvalidBytesLineMessage, line));
        if (program)
            programLines_.push_back({-1, *bytes, true});
        else
            variables_ += *bytes;
        return true;
    }

    // "@" and a name at `position` (on "@"): the label's line number, or nothing when the name
    // is empty or unknown. `position` moves past the name when it is known.
    const int* labelReference(std::string_view text, std::size_t& position, std::string& name) const {
        std::size_t end = position + 1;
        name = readName(text, end);
        if (name.empty()) return nullptr;
        const auto found = labels_.find(name);
        if (found == labels_.end()) return nullptr;
        position = end;
        return &found->second;
    }

    bool readAutostart(std::string_view text) {
        text = trimmed(text);
        if (text.empty()) {
            autostart_ = 0;
            return true;
        }
        if (text[0] == '@') {
            std::size_t position = 0;
            std::string name;
            const int* number = labelReference(text, position, name);
            if (!number) return fail(formatted(kBasNoLabelReferenceMessage, "@" + name));
            autostart_ = *number;
            return true;
        }
        std::size_t position = 0;
        const int number = readDecimal(text, position);
        if (!checkLineNumber(number)) return false;
        autostart_ = number;
        return true;
    }

    // One escape at `position` (on the backslash), appended through `emit`; `position` moves
    // past it. Colour groups come out as their control codes and arguments.
    template <typename Emit>
    bool readEscape(std::string_view text, std::size_t& position, Emit emit) {
        const std::size_t n = text.size();
        if (position + 1 >= n) {  // a backslash at the very end stands for itself
            emit('\\', false);
            ++position;
            return true;
        }
        const std::uint8_t d = byteAt(text, position + 1);
        if ((d == ' ' || d == '\'' || d == '.' || d == ':') && position + 2 < n) {
            const int graphic = BlockGraphicFromName(text.substr(position + 1, 2));
            if (graphic >= 0) {
                emit(static_cast<std::uint8_t>(graphic), false);
                position += 3;
                return true;
            }
        }
        position += 2;
        if ((d >= 'A' && d <= 'U') || (d >= 'a' && d <= 'u')) {
            emit(static_cast<std::uint8_t>(firstUserGraphic + (toUpper(static_cast<char>(d)) - 'A')), false);
        } else if (d == '*') {
            emit(kCopyright, false);
        } else if (d == '`') {
            emit(kPound, false);
        } else if (d == '#') {
            emit(readByteEscape(text, position), true);  // the byte as it stands, never a keyword or number
        } else if (d == '{') {
            return readColourGroup(text, position, emit);
        } else {
            emit(d, false);  // "\@", "\\" and every other character stand for themselves
        }
        return true;
    }

    // The value after "\#": "0x" and up to two hexadecimal digits, or up to three decimal
    // digits (as many as keep the value within 0..255); "#" itself without digits.
    static std::uint8_t readByteEscape(std::string_view text, std::size_t& position) {
        const std::size_t n = text.size();
        if (position + 2 < n && text[position] == '0' && (text[position + 1] == 'x' || text[position + 1] == 'X') &&
            hexValue(byteAt(text, position + 2)) >= 0) {
            position += 2;
            int value = 0;
            for (int digits = 0; digits < 2 && position < n && hexValue(byteAt(text, position)) >= 0; ++digits)
                value = value * 16 + hexValue(byteAt(text, position++));
            return static_cast<std::uint8_t>(value);
        }
        if (position >= n || !isDigit(byteAt(text, position))) return '#';
        int value = 0;
        for (int digits = 0; digits < 3 && position < n && isDigit(byteAt(text, position)); ++digits) {
            const int next = value * 10 + (text[position] - '0');
            if (next > 255) break;
            value = next;
            ++position;
        }
        return static_cast<std::uint8_t>(value);
    }

    // The items of a colour group after "\{" up to its "}".
    template <typename Emit>
    bool readColourGroup(std::string_view text, std::size_t& position, Emit emit) {
        const std::size_t close = text.find('}', position);
        if (close == std::string_view::npos) return fail(kBasMissingBraceMessage);
        const std::string_view group = text.substr(position, close - position);
        position = close + 1;
        std::size_t k = 0;
        const auto skipBlanks = [&] {
            while (k < group.size() && group[k] == ' ') ++k;
        };
        // A number 0..255; -1 when there is none.
        const auto number = [&]() -> int {
            skipBlanks();
            if (k >= group.size() || !isDigit(byteAt(group, k))) return -1;
            const int value = readDecimal(group, k);
            return value <= 255 ? value : -1;
        };
        const auto digit = [&]() -> int {
            skipBlanks();
            if (k >= group.size() || !isDigit(byteAt(group, k))) return -1;
            return group[k++] - '0';
        };
        while (k < group.size()) {
            const char letter = static_cast<char>(group[k++] | 0x20);
            const std::size_t colour = std::find(kColourLetters.begin(), kColourLetters.end(), letter) -
                                       kColourLetters.begin();
            if (colour < kColourLetters.size()) {
                int value = -1;
                if (letter == 'v') {
                    skipBlanks();
                    const char form = k < group.size() ? static_cast<char>(group[k] | 0x20) : 0;
                    if (form == 'i' || form == 'n') {
                        value = form == 'i' ? 1 : 0;
                        ++k;
                    }
                }
                if (value < 0) value = digit();
                if (value >= 0) {
                    emit(static_cast<std::uint8_t>(kInk + colour), true);
                    emit(static_cast<std::uint8_t>(value), true);
                }
            } else if (letter == 'a') {
                const int row = number();
                if (row < 0) continue;
                skipBlanks();
                if (k >= group.size() || group[k] != ',') continue;
                ++k;
                const int column = number();
                if (column < 0) continue;
                emit(kAt, true);
                emit(static_cast<std::uint8_t>(row), true);
                emit(static_cast<std::uint8_t>(column), true);
            } else if (letter == 't') {
                const int column = number();
                if (column < 0) continue;
                emit(kTab, true);
                emit(static_cast<std::uint8_t>(column), true);
            }
            // Anything else inside a group is ignored.
        }
        return true;
    }

    // "\#014" followed by five more "\#" escapes: a hidden number as stored, its marker and its
    // five bytes. It goes to the tokenizer as a number item, which it copies as it stands (and
    // then adds no hidden number or DEF FN placeholder of its own).
    static bool readNumberItem(std::string_view text, std::size_t& position, bytestring& out) {
        std::size_t at = position;
        bytestring item;
        for (int k = 0; k < 6; ++k) {
            if (at + 1 >= text.size() || text[at] != '\\' || text[at + 1] != '#') return false;
            at += 2;
            item.push_back(static_cast<char>(readByteEscape(text, at)));
        }
        if (byteAt(item, 0) != kNumberMarker) return false;
        out += item;
        position = at;
        return true;
    }

    // Program text with escapes resolved (and label references in label mode). Control bytes,
    // the bytes of colour groups and every "\#" escape become literal characters, so that the
    // tokenizer copies them as they are.
    bool convertProgramText(std::string_view text, bool labelMode, bytestring& out) {
        const auto emit = [&out](std::uint8_t byte, bool literal) {
            if (byte < 32 || literal) appendByte(out, kLiteral);
            appendByte(out, byte);
        };
        std::size_t position = 0;
        while (position < text.size()) {
            const std::uint8_t c = byteAt(text, position);
            if (c == '\t') {
                ++position;
            } else if (c == '\\') {
                if (readNumberItem(text, position, out)) continue;
                if (!readEscape(text, position, emit)) return false;
            } else if (c == '@' && labelMode) {
                std::string name;
                if (const int* number = labelReference(text, position, name)) {
                    out += std::to_string(*number);
                } else {
                    out.push_back('@');  // an unknown label stays as written
                    ++position;
                }
            } else {
                emit(c, false);
                ++position;
            }
        }
        return true;
    }

    // A Var line, turned into the LET, DIM or FOR line of the variables parser.
    bool readVarLine(std::string_view line) {
        const std::string_view body = std::string_view(line).substr(3);
        const std::size_t colon = body.find(':');
        if (colon == std::string_view::npos) return fail(formatted(kBasInvalidVarLineMessage, line));
        const std::string_view name = trimmed(body.substr(0, colon));
        std::string_view rest = trimmedLeft(body.substr(colon + 1));
        std::size_t k = 0;
        while (k < rest.size() && isLetter(byteAt(rest, k))) ++k;
        std::string type(rest.substr(0, k));
        for (char& c : type) c = toUpper(c);
        rest.remove_prefix(k);

        std::string dimensions;
        if (type == "NUMARRAY" || type == "STRARRAY") {
            rest = trimmedLeft(rest);
            const std::size_t close = rest.find(')');
            if (rest.empty() || rest[0] != '(' || close == std::string_view::npos)
                return fail(formatted(kBasInvalidVarLineMessage, line));
            dimensions = std::string(rest.substr(0, close + 1));
            rest.remove_prefix(close + 1);
        } else if (type != "NUM" && type != "STR" && type != "NUMFOR") {
            return fail(formatted(kBasInvalidVarLineMessage, line));
        }

        bytestring values;
        if (!convertVarValues(rest, values)) return false;
        bytestring text;
        if (type == "NUMFOR") {
            text = "FOR " + std::string(name);
            const std::string_view v = trimmedLeft(values);
            if (v.empty() || v[0] != '=') {
                text += values;  // the parser reports what is missing
            } else {
                std::vector<std::string_view> fields;
                std::size_t from = 1;
                for (std::size_t at = v.find(',', from); fields.size() < 4 && at != std::string_view::npos;
                     at = v.find(',', from)) {
                    fields.push_back(v.substr(from, at - from));
                    from = at + 1;
                }
                fields.push_back(v.substr(std::min(from, v.size())));
                fields.resize(5);
                text += " = " + std::string(fields[0]) + " TO " + std::string(fields[1]) + " STEP " +
                        std::string(fields[2]) + " IN LINE " + std::string(fields[3]) + ":" + std::string(fields[4]);
            }
        } else {
            text = (dimensions.empty() ? "LET " : "DIM ") + std::string(name) + dimensions + values;
        }
        bytestring record;
        std::string error;
        if (!ParseVariablesLines({text}, record, error)) return fail(error);
        variables_ += record;
        return true;
    }

    // The values of a Var line: label references outside strings become their numbers, the
    // escapes inside strings their bytes (a quote made by an escape is doubled, as the parser
    // reads it); tab characters are dropped.
    bool convertVarValues(std::string_view text, bytestring& out) {
        bool inString = false;
        const auto emit = [&out, &inString](std::uint8_t byte, bool) {
            appendByte(out, byte);
            if (byte == '"' && inString) out.push_back('"');
        };
        std::size_t position = 0;
        while (position < text.size()) {
            const std::uint8_t c = byteAt(text, position);
            if (c == '\t') {
                ++position;
            } else if (c == '"') {
                inString = !inString;  // a doubled quote leaves and enters again
                out.push_back('"');
                ++position;
            } else if (inString && c == '\\') {
                if (!readEscape(text, position, emit)) return false;
            } else if (!inString && c == '@') {
                std::string name;
                const int* number = labelReference(text, position, name);
                if (!number) return fail(formatted(kBasNoLabelReferenceMessage, "@" + name));
                out += std::to_string(*number);
            } else {
                out.push_back(static_cast<char>(c));
                ++position;
            }
        }
        return true;
    }

    std::vector<bytestring> lines_;
    TUserInterface& ui_;
    std::map<std::string, int> labels_;
    int lastNumber_ = -1;
    std::vector<TTextProgramLine> programLines_;
    bytestring variables_;
    int autostart_ = -1;
    std::string error_;
    std::vector<std::string> warnings_;
    bool orderWarned_ = false;
    bool numberWarned_ = false;
};

// ---------------------------------------------------------------------------------------------
// Writing

void appendByteEscape(bytestring& out, std::uint8_t c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\#%03u", static_cast<unsigned>(c));
    out += buffer;
}

// A run of colour control codes from `position` as one group "\{...}"; empty (position
// unchanged) when the code there cannot start one.
bytestring colourGroup(std::string_view text, std::size_t& position) {
    bytestring items;
    const std::size_t n = text.size();
    while (position < n) {
        const std::uint8_t c = byteAt(text, position);
        if (c >= kInk && c <= kOver) {
            if (position + 1 >= n || byteAt(text, position + 1) > 9) break;
            const std::uint8_t value = byteAt(text, position + 1);
            if (c == kInk + 4 && value <= 1) {
                items += value == 1 ? "vi" : "vn";
            } else {
                items.push_back(kColourLetters[c - kInk]);
                items.push_back(static_cast<char>('0' + value));
            }
            position += 2;
        } else if (c == kAt) {
            if (position + 2 >= n) break;
            items += "a" + std::to_string(byteAt(text, position + 1)) + "," + std::to_string(byteAt(text, position + 2));
            position += 3;
        } else if (c == kTab) {
            // TAB's second byte is written on its own after the group.
            if (position + 1 >= n) break;
            items += "t" + std::to_string(byteAt(text, position + 1));
            position += 2;
        } else {
            break;
        }
    }
    return items.empty() ? items : "\\{" + items + "}";
}

std::string lineNumberText(int number) {
    char head[16];
    std::snprintf(head, sizeof head, "%4d", number);
    return head;
}

// A program line as the BAS reader gives it back from its text: with the DEF FN parameter
// placeholders (marker and five zero bytes) that a Spectrum needs to call the function and
// that the reader adds where a program made elsewhere left them out.
bytestring withDefFnPlaceholders(std::string_view text) {
    bytestring out;
    out.reserve(text.size() + 12);
    bool inString = false;
    bool afterRem = false;
    enum { none, afterDefFn, parameters } defFn = none;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::uint8_t c = byteAt(text, at);
        if (c == kNumberMarker || (c >= kInk && c <= kTab)) {
            const std::size_t item = std::min(1 + ProgramControlCodeParameters(c), text.size() - at);
            out.append(text.substr(at, item));
            at += item;
            continue;
        }
        if (c == '"' && !afterRem) inString = !inString;
        if (!inString && !afterRem) {
            if (c == tk_rem) afterRem = true;
            if (c == tk_deffn) defFn = afterDefFn;
            if (c == '(' && defFn == afterDefFn) defFn = parameters;
            if (c == ')') defFn = none;
            if (defFn == parameters && isLetter(c)) {
                std::size_t end = at;
                while (end < text.size() && isAlnum(byteAt(text, end))) ++end;
                if (end < text.size() && text[end] == '$') ++end;
                out.append(text.substr(at, end - at));
                if (end >= text.size() || byteAt(text, end) != kNumberMarker) out += bytesOf({kNumberMarker, 0, 0, 0, 0, 0});
                at = end;
                continue;
            }
        }
        out.push_back(static_cast<char>(c));
        ++at;
    }
    return out;
}

// One program line as BAS text that reads well: "%4d", then the text read in the 128k token
// mode, with escapes wherever the reader would otherwise give other bytes back: blanks that it
// would trim or take for a keyword's own, tokens inside strings and remarks, hidden numbers
// that it would not make from the text in front of them, and number texts without one.
bytestring readableLine(int number, std::string_view text) {
    bytestring out = lineNumberText(number);
    if (!text.empty() && byteAt(text, text.size() - 1) == kEnter) text.remove_suffix(1);
    const auto escape = [&out](std::uint8_t c) { appendByteEscape(out, c); };
    bool inString = false;
    bool afterRem = false;
    bool statementStart = true;
    enum { none, afterDefFn, parameters } defFn = none;
    std::size_t dropMarkerAt = std::string_view::npos;  // a hidden number the reader makes again
    std::size_t position = 0;
    while (position < text.size()) {
        const std::uint8_t c = byteAt(text, position);
        const bool plain = inString || afterRem;
        if (!plain && c == tk_deffn) defFn = afterDefFn;
        if (!plain && c == '(' && defFn == afterDefFn) defFn = parameters;
        if (!plain && c == ')') defFn = none;
        if (c == kNumberMarker) {
            if (position == dropMarkerAt) {
                position += 6;
                continue;
            }
            // A hidden number as stored: the reader keeps it as it is.
            const std::size_t item = std::min<std::size_t>(6, text.size() - position);
            for (std::size_t k = 0; k < item; ++k) escape(byteAt(text, position + k));
            position += item;
            continue;
        }
        if (!plain && (c == '.' || isDigit(c))) {
            // A decimal number, or the digits of a binary one after BIN (a point after BIN starts a
            // decimal number, as the reader takes it).
            const bool binary = isDigit(c) && position > 0 && byteAt(text, position - 1) == tk_bin;
            std::size_t next = binary ? position : position + 1;
            bytestring digits;
            extended value = 0;
            const bool valid = binary ? ReadBinaryNumber(text, next, digits, value)
                                      : ReadNumberText(text, next, digits, value);
            if (binary) digits.erase(0, 1);  // the BIN token, written already
            const std::size_t end = next - 1;
            const std::size_t marker = valid ? FindHiddenNumber(text, end) : std::string_view::npos;
            if (valid && marker == std::string_view::npos) {
                // The reader would give it a hidden number that the program does not have.
                for (const char d : digits) escape(static_cast<std::uint8_t>(d));
            } else {
                out += digits;
                if (marker == end && EncodeSpectrumNumber(value) == text.substr(marker + 1, 5) &&
                    !(marker + 6 < text.size() && (isDigit(byteAt(text, marker + 6)) || text[marker + 6] == '.')))
                    dropMarkerAt = marker;
            }
            position = end;
            statementStart = false;
            continue;
        }
        if (!plain && isLetter(c)) {
            // A name: its digits belong to it and are no number text. The reader takes a
            // keyword at the start of each run of letters in it (after its start or a digit):
            // such a run is written as escaped letters. A DEF FN parameter's placeholder of five
            // zero bytes is the one the reader adds.
            std::size_t end = position;
            while (end < text.size() && isAlnum(byteAt(text, end))) ++end;
            for (std::size_t word = position; word < end;) {
                std::size_t wordEnd = word;
                while (wordEnd < end && isLetter(byteAt(text, wordEnd))) ++wordEnd;
                if (wordEnd == word) {
                    out.push_back(text[word++]);
                    continue;
                }
                const bool keyword = FindKeyword(text, word + 1, kBasTokenMode).found;
                for (; word < wordEnd; ++word) {
                    if (keyword)
                        escape(byteAt(text, word));
                    else
                        out.push_back(text[word]);
                }
            }
            if (defFn == parameters && end < text.size() && text[end] == '$') out.push_back(text[end++]);
            if (defFn == parameters && text.substr(end, 6) == std::string_view("\x0E\0\0\0\0\0", 6)) dropMarkerAt = end;
            position = end;
            statementStart = false;
            continue;
        }
        if (c >= kInk && c <= kTab) {
            if (!afterRem) {
                const bytestring group = colourGroup(text, position);
                if (!group.empty()) {
                    out += group;
                    continue;
                }
            }
            escape(c);
        } else if (c < 32) {
            escape(c);
        } else if (c == ' ' && !plain) {
            // A blank at either end is trimmed by the reader, one in front of a keyword taken
            // for the keyword's own.
            const bool beforeKeyword = position + 1 < text.size() && byteAt(text, position + 1) >= firstKeyword128k;
            if (position == 0 || position + 1 == text.size() || beforeKeyword)
                escape(c);
            else
                out.push_back(' ');
        } else if (c == '"') {
            out.push_back('"');
            if (!afterRem) inString = !inString;
        } else if ((c == tk_spectrum || c == tk_play) && plain) {
            // In text these are the graphics T and U.
            out.push_back('\\');
            out.push_back(UserGraphicLetter(c, true));
        } else if (c >= firstKeyword128k && plain) {
            escape(c);  // its keyword text would come back as letters
        } else if (c >= firstKeyword128k) {
            // A keyword that would run on the letters or digits before it takes a blank in
            // front, which the reader takes for the keyword's own.
            const std::string keyword = KeywordText(c, kBasTokenMode, statementStart);
            const bool runsOn = !keyword.empty() && isLetter(static_cast<std::uint8_t>(keyword[0])) &&
                                isAlnum(static_cast<std::uint8_t>(out.back()));
            if ((NeedsLeadingBlank(c, kBasTokenMode) || runsOn) && out.back() != ' ') out.push_back(' ');
            out += keyword;
            if (c == tk_rem) afterRem = true;
        } else if (c >= firstBlockGraphic && c <= lastBlockGraphic) {
            out.push_back('\\');
            out += BlockGraphicName(c);
        } else if (c >= firstUserGraphic) {
            out.push_back('\\');
            out.push_back(UserGraphicLetter(c, true));
        } else if (c == kCopyright) {
            out += "\\*";
        } else if (c == '@') {
            out += "\\@";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == kPound) {
            out += "\\`";
        } else if (c == ' ' && position + 1 == text.size()) {
            escape(c);  // trimmed by the reader
        } else if ((c == '<' || c == '>') && !plain && FindKeyword(text, position + 1, kBasTokenMode).found) {
            escape(c);  // characters that the reader would take for a comparison token
        } else {
            out.push_back(static_cast<char>(c));
            if (c == ':' && !plain) statementStart = true;
        }
        ++position;
    }
    return out;
}

// One program line with every byte as "\#" and its value: the reader keeps each byte as it is
// (a hidden number, "\#014" and its five bytes, as stored). The final ENTER is the reader's.
bytestring escapedLine(int number, std::string_view text) {
    bytestring out = lineNumberText(number);
    if (!text.empty() && byteAt(text, text.size() - 1) == kEnter) text.remove_suffix(1);
    for (const char c : text) appendByteEscape(out, static_cast<std::uint8_t>(c));
    return out;
}

// Whether the BAS reader gives exactly these program bytes back for one text line.
bool readsBackAs(std::string_view line, std::string_view program) {
    TSilentUserInterface silent;
    bytestring read;
    bytestring variables;
    int autostart = -1;
    std::string error;
    return BasTextToProgram(line, read, variables, autostart, error, silent) && read == program;
}

// The length of the record at the start of `variables` that the reader gives back from its Var
// line: a record of the same kind, name and length, whose numbers went through their 10-digit
// text. 0 when the reader takes no such record from the line (a value whose text reads as no
// number a Spectrum holds).
std::size_t varLineReadsBack(std::string_view line, std::string_view variables) {
    TSilentUserInterface silent;
    bytestring program;
    bytestring read;
    int autostart = -1;
    std::string error;
    if (!BasTextToProgram(line, program, read, autostart, error, silent) || read.empty() ||
        read.size() > variables.size() || read[0] != variables[0])
        return 0;
    return read.size();
}

// The bytes of a stored program line with this text.
bytestring storedLine(int number, std::string_view text) {
    bytestring line = bytesOf({static_cast<unsigned>(number) >> 8, static_cast<unsigned>(number) & 255});
    appendWordLE(line, static_cast<unsigned>(text.size()));
    line += text;
    return line;
}

// Lines of bytes as they are: "#qw", the directive's word and the bytes in hexadecimal.
void appendBytesLines(std::string_view directive, std::string_view bytes, std::vector<bytestring>& lines) {
    for (std::size_t at = 0; at < bytes.size(); at += kDirectiveBytesPerLine)
        lines.push_back(std::string(kDirectivePrefix) + std::string(directive) + " " +
                        HexBytes(bytes.substr(at, kDirectiveBytesPerLine)));
}

// One program line as BAS text: the readable form when the reader gives the line back from it
// (with the DEF FN placeholders a Spectrum needs added, where a program made elsewhere left
// them out), otherwise every byte escaped. A line without its ENTER is followed by the line
// that says so; a line that no text gives back is written as its bytes.
void appendBasLine(const TProgramLine& stored, std::vector<bytestring>& lines) {
    const std::string_view text = stored.Text();
    const bytestring line = readableLine(stored.number, text);
    if (readsBackAs(line, stored.bytes)) {
        lines.push_back(line);
        return;
    }
    const bytestring completed = withDefFnPlaceholders(text);
    if (completed != text && readsBackAs(line, storedLine(stored.number, completed))) {
        lines.push_back(line);
        return;
    }
    const bytestring escaped = escapedLine(stored.number, text);
    if (readsBackAs(escaped, stored.bytes)) {
        lines.push_back(escaped);
        return;
    }
    if (text.empty() || byteAt(text, text.size() - 1) != kEnter) {
        const bytestring noEnter = std::string(kDirectivePrefix) + std::string(kNoEnterDirective);
        for (const bytestring& form : {line, escaped}) {
            if (!readsBackAs(form + "\r\n" + noEnter, stored.bytes)) continue;
            lines.push_back(form);
            lines.push_back(noEnter);
            return;
        }
    }
    appendBytesLines(kProgramBytesDirective, stored.bytes, lines);
}

// Appends the lines of one program; `warnings` receives what a reader of the program should
// know: a last line that runs past the block, a variables record that cannot be read. Such
// bytes are written as they are.
void appendProgramLines(const TBasProgram& program, std::vector<bytestring>& lines,
                        std::vector<std::string>& warnings) {
    if (!lines.empty()) {
        lines.emplace_back();
        lines.push_back("# " + std::string(64, '-'));
        lines.emplace_back();
    }
    lines.emplace_back();
    lines.push_back("# BAS file \"" + program.name + "\" created by Tarnhollow");
    lines.emplace_back();
    if (program.autostart >= 0) {
        lines.push_back("auto " + std::to_string(program.autostart));
        lines.emplace_back();
    }
    if (!program.variables.empty()) {
        lines.push_back("# Run-time Variables");
        lines.emplace_back();
        std::vector<bytestring> records;
        if (!VariablesToLines(program.variables, kBasTokenMode, records, kPlainPairs, vs_bastext))
            warnings.push_back(kErrorReadingVariablesMessage);
        // The Var lines that the reader takes; from the first one that it does not, and after
        // the last record, the bytes as they are.
        const std::string_view variables = program.variables;
        std::size_t at = 0;
        for (bytestring& record : records) {
            const std::size_t length = varLineReadsBack(record, variables.substr(at));
            if (length == 0) break;
            lines.push_back(std::move(record));
            at += length;
        }
        appendBytesLines(kVariablesBytesDirective, variables.substr(at), lines);
        lines.emplace_back();
        lines.push_back("# End Run-time Variables");
        lines.emplace_back();
    }
    std::string_view rest;
    for (const TProgramLine& line : SplitProgramLines(program.program, &rest)) appendBasLine(line, lines);
    if (rest.size() >= 4) warnings.push_back(formatted(kProgramLineTooLongMessage, byteAt(rest, 0) * 256 + byteAt(rest, 1)));
    appendBytesLines(kProgramBytesDirective, rest, lines);
}

bytestring joinedLines(const std::vector<bytestring>& lines) {
    bytestring text;
    for (const bytestring& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tokenizing

bool BasLinesToProgram(const std::vector<bytestring>& lines, TTokenMode mode, const TByteSink& stream,
                       TUserInterface& ui) {
    std::vector<bytestring> output;
    int lineNumber = -1;
    bool keywordQuotes = false;
    bool keywordRem = false;
    TLineTokenizerState state;
    for (const bytestring& source : lines) {
        bytestring line = source;
        if (trimmed(line).empty()) continue;
        int number = -1;
        std::size_t end = 0;
        if (ReadLineNumber(line, number, end)) {
            if (!WriteProgramLine(stream, lineNumber, output, ui)) return false;
            line.erase(0, end - 1);
            lineNumber = number;
            keywordQuotes = keywordRem = false;
            state = TLineTokenizerState{};
        } else {
            output.emplace_back(":");
        }
        if (!tokenizeTextLine(std::move(line), mode, keywordQuotes, keywordRem, state, output, lineNumber, ui))
            return false;
    }
    return WriteProgramLine(stream, lineNumber, output, ui);
}

bool BasLinesToProgram(const std::vector<bytestring>& lines, TTokenMode mode, bytestring& program,
                       TUserInterface& ui) {
    bytestring bytes;
    const TByteSink sink = [&bytes](std::string_view data) {
        bytes.append(data);
        return true;
    };
    if (!BasLinesToProgram(lines, mode, sink, ui)) return false;
    program = std::move(bytes);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

std::vector<bytestring> BasProgramLines(std::string_view program, std::string_view* rest) {
    std::vector<bytestring> lines;
    for (const TProgramLine& line : SplitProgramLines(program, rest)) appendBasLine(line, lines);
    return lines;
}

bool BasTextToProgram(std::string_view text, bytestring& program, bytestring& variables, int& autostart,
                      std::string& error, TUserInterface& ui) {
    error.clear();
    if (!onlyTextCharacters(text, error)) return false;
    return TBasReader(text, ui).Read(program, variables, autostart, error);
}

void BasProgramToLines(const TBasProgram& program, std::vector<bytestring>& lines, std::vector<std::string>* warnings) {
    std::vector<std::string> reasons;
    appendProgramLines(program, lines, reasons);
    if (warnings) *warnings = std::move(reasons);
}

bytestring JoinBasLines(const std::vector<bytestring>& lines) { return joinedLines(lines); }

}  // namespace qw
