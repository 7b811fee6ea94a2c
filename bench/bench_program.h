// A tokenized BASIC program of typical lines for the benchmarks.
#pragma once

#include "common/bytes.h"
#include "vocabulary/numbers.h"

namespace qw::bench {

// A number as a program holds it: its text, then byte 14 and the hidden 5-byte form.
inline bytestring NumberItem(const char* text, extended value) {
    return bytestring(text) + bytesOf({14}) + EncodeSpectrumNumber(value);
}

// A program line: big-endian number, length, text, ENTER.
inline bytestring ProgramLine(int lineNumber, const bytestring& text) {
    bytestring line;
    appendByte(line, static_cast<unsigned>(lineNumber) >> 8);
    appendByte(line, static_cast<unsigned>(lineNumber));
    appendWordLE(line, static_cast<unsigned>(text.size() + 1));
    return line + text + "\r";
}

// `lines` typical lines: PRINT AT with colours and strings, LET with arithmetic, IF ... THEN
// GO TO, FOR loops and remarks, each number with its hidden form.
inline bytestring SampleProgram(int lines) {
    const bytestring PRINT = bytesOf({245}), AT = bytesOf({172}), LET = bytesOf({241}), IF = bytesOf({250}),
                     THEN = bytesOf({203}), GOTO = bytesOf({236}), FOR = bytesOf({235}), TO = bytesOf({204}),
                     NEXT = bytesOf({243}), REM = bytesOf({234}), INK = bytesOf({217});
    bytestring out;
    for (int k = 0; k < lines; ++k) {
        bytestring text;
        switch (k % 5) {
            case 0:
                text = PRINT + AT + NumberItem("12", 12) + "," + NumberItem("5", 5) + ";" + INK + NumberItem("2", 2) +
                       ";\"SCORE: \";s";
                break;
            case 1: text = LET + "score=score+" + NumberItem("10", 10) + "*" + NumberItem("1.5", 1.5L); break;
            case 2: text = IF + "a>" + NumberItem("5", 5) + THEN + GOTO + NumberItem("100", 100); break;
            case 3: text = FOR + "i=" + NumberItem("1", 1) + TO + NumberItem("20", 20) + ":" + NEXT + "i"; break;
            default: text = REM + "move the player one step"; break;
        }
        out += ProgramLine(10 + k, text);
    }
    return out;
}

}  // namespace qw::bench
