// The editing controller: keyboard state, caret movement, mouse selection and typing.
#include "editor/editing.h"

#include "basic/keywords.h"
#include "document/items.h"
#include "editor/sinclairkeys.h"

namespace qw {

namespace {

// The end column of a line with the caret marker not counted.
std::int32_t endColumn(const TEditorDocument& document, std::size_t row, const TTextPosition& caret) {
    const std::size_t length = document.Line(row).size() - (static_cast<std::size_t>(caret.row) == row ? 1 : 0);
    return static_cast<std::int32_t>(length + 1);
}

bool isLetterKey(int key) { return key >= 'A' && key <= 'Z'; }
bool isDigitKey(int key) { return key >= '0' && key <= '9'; }

}  // namespace

TEditor::TEditor(TEditingContext& context) : context_(context) {}

void TEditor::SetForceLetterMode(bool on) {
    if (ForceLetterMode() == on) return;
    context_.document.settings.forceLetterMode = on;
    context_.document.MarkFrom(0);
}

bool TEditor::caret(TTextPosition& position) const { return context_.document.FindCaret(position); }

// --- State at the caret ---------------------------------------------------------------------

TWalkContext TEditor::walkContext() const {
    // Font names are not added to the document's font list and Windows font heights are not
    // measured: the records the drawing code keeps stay as it left them.
    TWalkContext walk;
    walk.mode = context_.document.Mode();
    walk.zoom = context_.document.settings.zoom;
    walk.forceLetterMode = context_.document.settings.forceLetterMode;
    return walk;
}

TLineState TEditor::startStateOf(std::size_t row) const { return context_.document.StartStateOf(row); }

bool TEditor::stateAt(const TTextPosition& position, TLineState& state) {
    const TEditorDocument& document = Document();
    const auto row = static_cast<std::size_t>(position.row);
    if (row >= document.LineCount()) return false;
    const TWalkContext walkContext = this->walkContext();
    TLineWalk walk = BeginLineWalk(startStateOf(row), document.Line(row), walkContext);
    while (!walk.AtEnd() && walk.position < static_cast<std::size_t>(position.column))
        StepLineWalk(walk, walkContext);
    state = walk.state;
    return true;
}

bool TEditor::StateAtCaret(TLineState& state) {
    TTextPosition position;
    return caret(position) && stateAt(position, state);
}

std::size_t TEditor::ItemBeforeCaret() const {
    TTextPosition position;
    if (!caret(position)) return 0;
    return PreviousItemPosition(context_.document.Line(static_cast<std::size_t>(position.row)),
                                static_cast<std::size_t>(position.column));
}

void TEditor::replaceTokensOnLine(std::size_t row) {
    TEditorDocument& document = Document();
    if (!context_.replaceTokensAtEditing || row >= document.LineCount()) return;
    bytestring line = document.Line(row);
    const TKeywordReplacement result = ReplaceTokensInLineText(line, document.Mode(), startStateOf(row));
    if (!result.changed) return;
    document.SetLine(row, std::move(line), result.tokenModeChanged);
    document.SetModified(true);
}

// --- Keyboard state -----------------------------------------------------------------------

TCursorModes TEditor::CursorModes() const {
    TCursorModes modes;
    modes.extended = keyboard_.extendedMode == xm_extended;
    modes.graphics = keyboard_.extendedMode == xm_graphics;
    modes.capsLock = keyboard_.capsLock;
    return modes;
}

bool TEditor::EmulationActive() {
    if (!options.sinclairKeyboard) return false;
    TLineState state;
    return StateAtCaret(state) && state.tokenMode != 0;
}

void TEditor::ToggleCapsLock() { keyboard_.capsLock = !keyboard_.capsLock; }

void TEditor::ToggleExtendedMode() {
    keyboard_.extendedMode = keyboard_.extendedMode == xm_extended ? xm_normal : xm_extended;
}

void TEditor::setShiftDisplay(bool shift, bool ctrl, TKeyOutcome& outcome) {
    TKeyboardShift display = ks_none;
    if ((shift || ctrl) && EmulationActive())
        display = shift && ctrl ? ks_symbolCaps : shift ? ks_caps : ks_symbol;
    if (display != keyboard_.shiftDisplay) {
        keyboard_.shiftDisplay = display;
        outcome.keyboardChanged = true;
    }
}

// --- Keys ---------------------------------------------------------------------------------

TKeyOutcome TEditor::KeyDown(int key, TKeyModifiers modifiers) {
    TKeyOutcome outcome;
    keyboard_.keyHandled = false;
    if ((key == vk::shift && modifiers.ctrl) || (key == vk::control && modifiers.shift)) {
        ToggleExtendedMode();
        outcome.handled = true;
        outcome.keyboardChanged = true;
    }
    setShiftDisplay(modifiers.shift || key == vk::shift, modifiers.ctrl || key == vk::control, outcome);

    auto move = [&](TCaretMove caretMove) {
        outcome.handled = true;
        outcome.changed = MoveCaret(caretMove, modifiers.shift);
    };
    switch (key) {
        case vk::left: move(cm_left); break;
        case vk::right: move(cm_right); break;
        case vk::up:
        case vk::down:
            if (modifiers.ctrl) {
                outcome.handled = true;
                outcome.scroll = key == vk::up ? -1 : 1;
            } else {
                move(key == vk::up ? cm_up : cm_down);
            }
            break;
        case vk::pageUp: move(cm_pageUp); break;
        case vk::pageDown: move(cm_pageDown); break;
        case vk::home: move(modifiers.ctrl ? cm_documentStart : cm_home); break;
        case vk::end: move(modifiers.ctrl ? cm_documentEnd : cm_end); break;
        case vk::back:
            outcome.handled = true;
            outcome.changed = Backspace();
            break;
        case vk::deleteKey:
            outcome.handled = true;
            outcome.changed = DeleteForward();
            break;
        case vk::enter:
            outcome.handled = true;
            outcome.changed = Enter();
            break;
        case vk::tab:
            outcome.handled = true;
            outcome.changed = Tab();
            break;
        case vk::capsLock:
            ToggleCapsLock();
            outcome.handled = true;
            outcome.keyboardChanged = true;
            break;
        case vk::inverseOn:
        case vk::inverseOff:
            outcome.handled = true;
            outcome.changed = SetInverse(key == vk::inverseOn);
            break;
        default:
            if (isLetterKey(key) || isDigitKey(key)) emulateKey(key, modifiers, outcome);
            break;
    }
    return outcome;
}

TKeyOutcome TEditor::KeyPress(std::uint32_t character) {
    TKeyOutcome outcome;
    if (keyboard_.keyHandled) {
        // The key-down before this key-press was consumed by the emulation.
        keyboard_.keyHandled = false;
        outcome.handled = true;
        return outcome;
    }
    if (character < 32 || character > 255) return outcome;
    const bool extended = keyboard_.extendedMode == xm_extended;
    outcome.handled = true;
    outcome.changed = TypeCharacter(static_cast<std::uint8_t>(character));
    outcome.keyboardChanged = extended && keyboard_.extendedMode != xm_extended;
    return outcome;
}

TKeyOutcome TEditor::KeyUp(int key, TKeyModifiers modifiers) {
    TKeyOutcome outcome;
    setShiftDisplay(modifiers.shift && key != vk::shift, modifiers.ctrl && key != vk::control, outcome);
    return outcome;
}

bool TEditor::emulateKey(int key, TKeyModifiers modifiers, TKeyOutcome& outcome) {
    if (!options.sinclairKeyboard || modifiers.alt) return false;
    TTextPosition position;
    TLineState state;
    if (!caret(position) || !stateAt(position, state) || state.tokenMode == 0) return false;

    TSinclairShift shift = modifiers.shift ? ss_caps : modifiers.ctrl ? ss_symbol : ss_none;
    if (isLetterKey(key) && keyboard_.capsLock && shift == ss_none) shift = ss_caps;
    TSinclairMode mode = sm_letters;
    if (keyboard_.extendedMode == xm_extended)
        mode = sm_extended;
    else if (keyboard_.extendedMode == xm_graphics)
        mode = sm_graphics;
    else if (state.keywordExpected)
        mode = sm_keyword;

    const TSinclairKey cell = SinclairKey(mode, shift, static_cast<char>(key));
    bool changed = false;
    if (cell.kind == sk_text) {
        changed = InsertStringAtCaret(context_, cell.text, undokind::insertingText);
        // Beta BASIC's graphics mode gives one keyword at a time.
        if (mode == sm_graphics && (state.tokenMode == 3 || state.tokenMode == 4)) keyboard_.extendedMode = xm_normal;
    } else if (cell.kind == sk_action) {
        changed = runAction(cell.action, outcome);
    }
    if (mode == sm_extended) keyboard_.extendedMode = xm_normal;
    keyboard_.keyHandled = true;
    outcome.handled = true;
    outcome.changed = outcome.changed || changed;
    outcome.keyboardChanged = true;
    return true;
}

bool TEditor::runAction(int action, TKeyOutcome& outcome) {
    switch (action) {
        case sa_leaveMode:
            keyboard_.extendedMode = xm_normal;
            outcome.keyboardChanged = true;
            return false;
        case sa_graphicsMode:
            keyboard_.extendedMode = xm_graphics;
            outcome.keyboardChanged = true;
            return false;
        case sa_backspace: return Backspace();
        case sa_capsLock:
            ToggleCapsLock();
            outcome.keyboardChanged = true;
            return false;
        case sa_left: return MoveCaret(cm_left);
        case sa_down: return MoveCaret(cm_down);
        case sa_up: return MoveCaret(cm_up);
        case sa_right: return MoveCaret(cm_right);
        default: return false;
    }
}

// --- Caret movement -----------------------------------------------------------------------

TTextPosition TEditor::placeCaret(const TTextPosition& oldCaret, TTextPosition target, bool extendSelection,
                                  bool leavingLine) {
    TEditorDocument& document = Document();
    const TTextPosition anchor = document.SelectionEmpty() ? oldCaret : document.anchor;
    TTextPosition removed;
    document.RemoveCaret(removed);
    if (leavingLine) replaceTokensOnLine(static_cast<std::size_t>(oldCaret.row));
    const TTextPosition placed = document.PutCaret(target);
    if (extendSelection)
        document.SetSelection(anchor, placed);
    else
        document.CollapseSelection(placed);
    return placed;
}

bool TEditor::MoveCaret(TCaretMove move, bool extendSelection) {
    TTextPosition position;
    if (!caret(position)) return false;
    TEditorDocument& document = Document();
    const auto row = static_cast<std::size_t>(position.row);
    const std::size_t lastRow = document.LineCount() - 1;
    const bytestring& line = document.Line(row);
    const auto at = [](std::size_t column, std::size_t r) {
        return TTextPosition{static_cast<std::int32_t>(column), static_cast<std::int32_t>(r)};
    };

    TTextPosition target = position;
    switch (move) {
        case cm_left: {
            const std::size_t previous = PreviousItemPosition(line, static_cast<std::size_t>(position.column));
            // A line-start numerator is not a place for the caret: from behind it Left goes
            // on to the previous line.
            const bool atLineStart = previous == 0 || (previous == 1 && IsNumberedLine(line));
            if (!atLineStart)
                target = at(previous, row);
            else if (row > 0)
                target = TTextPosition{endColumn(document, row - 1, position), static_cast<std::int32_t>(row - 1)};
            else
                return false;
            break;
        }
        case cm_right: {
            const auto column = static_cast<std::size_t>(position.column);
            if (column < line.size())
                target = at(column + ItemStep(line, column + 1), row);
            else if (row < lastRow)
                target = at(1, row + 1);
            else
                return false;
            break;
        }
        case cm_home: target = at(1, row); break;
        case cm_end: target = TTextPosition{endColumn(document, row, position), position.row}; break;
        case cm_documentStart: target = at(1, 0); break;
        case cm_documentEnd:
            target = TTextPosition{endColumn(document, lastRow, position), static_cast<std::int32_t>(lastRow)};
            break;
        case cm_up:
        case cm_down: {
            if (geometry == nullptr) return false;
            if (move == cm_up ? row == 0 : row == lastRow) return false;
            const std::size_t targetRow = move == cm_up ? row - 1 : row + 1;
            target = TTextPosition{geometry->ColumnAt(targetRow, geometry->CaretX()), static_cast<std::int32_t>(targetRow)};
            break;
        }
        case cm_pageUp:
        case cm_pageDown: {
            if (geometry == nullptr) return false;
            // The line at which the heights summed from the caret line on reach the view height.
            const int viewHeight = geometry->ViewHeight();
            std::size_t targetRow = row;
            int sum = 0;
            while (true) {
                sum += geometry->LineHeight(targetRow);
                if (sum >= viewHeight) break;
                if (move == cm_pageUp ? targetRow == 0 : targetRow == lastRow) break;
                targetRow = move == cm_pageUp ? targetRow - 1 : targetRow + 1;
            }
            target = TTextPosition{geometry->ColumnAt(targetRow, geometry->CaretX()), static_cast<std::int32_t>(targetRow)};
            break;
        }
    }
    context_.RecordChange(undokind::movingCursor);
    placeCaret(position, target, extendSelection, target.row != position.row);
    return true;
}

bool TEditor::moveCaretTo(TTextPosition target, bool record) {
    TTextPosition position;
    if (!caret(position)) return false;
    if (record) context_.RecordChange(undokind::movingCursor);
    placeCaret(position, target, false, target.row != position.row);
    return true;
}

bool TEditor::SelectAll() {
    TTextPosition position;
    if (!caret(position)) return false;
    TEditorDocument& document = Document();
    context_.RecordChange(undokind::movingCursor);
    TTextPosition removed;
    document.RemoveCaret(removed);
    const std::size_t lastRow = document.LineCount() - 1;
    const TTextPosition end{static_cast<std::int32_t>(document.Line(lastRow).size() + 1), static_cast<std::int32_t>(lastRow)};
    document.SetSelection({1, 0}, document.PutCaret(end));
    return true;
}

// --- Mouse selection ----------------------------------------------------------------------

bool TEditor::MouseDown(TTextPosition hit) {
    TTextPosition position;
    if (mouseSelecting_ || !caret(position)) return false;
    context_.RecordChange(undokind::movingCursor);
    Document().RemoveCaret(position);
    mouseSelecting_ = true;
    mouseTarget_ = hit;
    Document().SetSelection(hit, hit);
    return true;
}

bool TEditor::MouseMove(TTextPosition hit) {
    if (!mouseSelecting_) return false;
    mouseTarget_ = hit;
    Document().selectionEnd = hit;
    return true;
}

bool TEditor::MouseUp() {
    if (!mouseSelecting_) return false;
    mouseSelecting_ = false;
    TEditorDocument& document = Document();
    const bool collapsed = document.SelectionEmpty();
    const TTextPosition placed = document.PutCaret(mouseTarget_);
    if (collapsed)
        document.CollapseSelection(placed);
    else
        document.selectionEnd = placed;
    return true;
}

// --- Typing -------------------------------------------------------------------------------

bool TEditor::TypeCharacter(std::uint8_t character) {
    if (character < 32) return false;
    const bool inserted = InsertStringAtCaret(context_, bytesOf({character}), undokind::insertingText);
    if (inserted && keyboard_.extendedMode == xm_extended) keyboard_.extendedMode = xm_normal;
    return inserted;
}

bool TEditor::joinOrDelete(bool backwards) {
    TTextPosition position;
    if (!caret(position)) return false;
    TEditorDocument& document = Document();
    if (!document.SelectionEmpty()) return DeleteSelection(context_, undokind::deletingSelection);
    const auto row = static_cast<std::size_t>(position.row);
    const auto column = static_cast<std::size_t>(position.column);
    bytestring line = document.Line(row);

    std::size_t from = 0;  // the item to delete
    if (backwards)
        from = PreviousItemPosition(line, column);
    else if (column < line.size())
        from = column + 1;

    if (from != 0) {
        context_.RecordChange(undokind::deletingText);
        const std::uint8_t code = byteAt(line, from - 1);
        line.erase(from - 1, ItemStep(line, from));
        document.SetLine(row, std::move(line), IsStateChangingCode(code));
    } else if (backwards && row > 0) {
        context_.RecordChange(undokind::deletingText);
        document.SetLine(row - 1, document.Line(row - 1) + line);
        document.DeleteLine(row);
    } else if (!backwards && row + 1 < document.LineCount()) {
        context_.RecordChange(undokind::deletingText);
        document.SetLine(row, line + document.Line(row + 1));
        document.DeleteLine(row + 1);
    } else {
        return false;  // at the start or the end of the document
    }
    document.MoveCaretOffNumerator();
    caret(position);
    document.CollapseSelection(position);
    document.SetModified(true);
    return true;
}

bool TEditor::Backspace() { return joinOrDelete(true); }

bool TEditor::DeleteForward() { return joinOrDelete(false); }

bool TEditor::Enter() {
    TTextPosition position;
    if (!caret(position)) return false;
    TEditorDocument& document = Document();
    if (!document.SelectionEmpty()) {
        DeleteSelection(context_, undokind::deletingSelection);
        caret(position);
    }
    context_.RecordChange(undokind::insertingText);
    const auto row = static_cast<std::size_t>(position.row);
    const bytestring& line = document.Line(row);
    const bool numbered = IsNumberedLine(line);
    bytestring head = line.substr(0, static_cast<std::size_t>(position.column - 1));
    bytestring tail = line.substr(static_cast<std::size_t>(position.column - 1));  // caret marker first
    if (numbered) {
        const std::int32_t increment = document.Mode() == em_basic ? options.basicIncrement : options.textIncrement;
        tail = BuildNumerator(nk_increment, increment) + tail;
    }
    document.SetLine(row, std::move(head));
    document.InsertLine(row + 1, std::move(tail));
    if (numbered) document.MarkFrom(row);
    replaceTokensOnLine(row);
    document.MoveCaretOffNumerator();
    caret(position);
    document.CollapseSelection(position);
    document.SetModified(true);
    return true;
}

bool TEditor::Tab() {
    TLineState state;
    if (!StateAtCaret(state) || state.tokenMode != 0) return false;
    return InsertStringAtCaret(context_, bytesOf({cc_tab}), undokind::insertingText);
}

}  // namespace qw
