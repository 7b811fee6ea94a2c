// A document with an editor on it, an undo recorder behind the change hook and a recording
// user interface, for the editing tests. In test lines the byte 24 is the caret marker.
#pragma once

#include <string>
#include <vector>

#include "document/items.h"
#include "editor/editing.h"
#include "editor/undo.h"
#include "support/recording_ui.h"

namespace qw::test {

inline bytestring B(std::initializer_list<unsigned> values) { return bytesOf(values); }
inline const bytestring C = bytesOf({cc_caret});

struct TEditingFixture {
    TEditorDocument document;
    TEditingContext context{document};
    TUndoRecorder recorder{document};
    TEditor editor{context};
    std::vector<int> kinds;  // every recorded change kind, in order
    TRecordingUserInterface ui;

    explicit TEditingFixture(std::vector<bytestring> lines, TEditorMode mode = em_text) {
        document.SetMode(mode);
        document.SetLines(std::move(lines));
        TTextPosition caret;
        if (document.FindCaret(caret)) document.CollapseSelection(caret);
        context.recordChange = [this](int kind) {
            kinds.push_back(kind);
            recorder.RecordChange(kind);
        };
    }

    const bytestring& Line(std::size_t row) const { return document.Line(row); }
    const std::vector<bytestring>& Lines() const { return document.Lines(); }

    TTextPosition Caret() const {
        TTextPosition caret{0, -1};
        document.FindCaret(caret);
        return caret;
    }

    void Select(TTextPosition anchor, TTextPosition end) { document.SetSelection(anchor, end); }

    // A key as the window delivers it: key-down, then the key-press of its character.
    TKeyOutcome Press(int key, char character, TKeyModifiers modifiers = {}) {
        TKeyOutcome down = editor.KeyDown(key, modifiers);
        const TKeyOutcome press = editor.KeyPress(static_cast<unsigned char>(character));
        down.changed = down.changed || press.changed;
        return down;
    }

    // Types a text through key-down and key-press, as a PC keyboard without modifiers would.
    void Type(std::string_view text) {
        for (const char c : text) {
            int key = static_cast<unsigned char>(c);
            if (c >= 'a' && c <= 'z') key = c - 'a' + 'A';
            Press(key, c);
        }
    }

    // Marks every line measured, so that tests can see what an operation marks again.
    void MarkAllMeasured() {
        for (TLineState& state : document.States()) state.layoutValid = true;
    }
};

// Fixed geometry: every item is 8 pixels wide, every line 10 pixels high.
class TFixedGeometry : public TCaretGeometry {
public:
    explicit TFixedGeometry(const TEditorDocument& document, int viewHeight = 35)
        : document_(document), viewHeight_(viewHeight) {}
    std::int32_t ColumnAt(std::size_t row, int x) override {
        TTextPosition caret;
        std::size_t length = document_.Line(row).size();
        if (document_.FindCaret(caret) && static_cast<std::size_t>(caret.row) == row) --length;
        return static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(x / 8) + 1, length + 1));
    }
    int CaretX() override {
        TTextPosition caret;
        document_.FindCaret(caret);
        return (caret.column - 1) * 8;
    }
    int LineHeight(std::size_t) override { return 10; }
    int ViewHeight() override { return viewHeight_; }

private:
    const TEditorDocument& document_;
    int viewHeight_;
};

}  // namespace qw::test
