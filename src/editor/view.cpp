/*
 * Lays out the document's lines, paints them, hit-tests points and builds the scroll ranges and
 * status line. Layout works incrementally: it measures only lines whose layoutValid flag is clear,
 * plus following lines its walk finds invalid. It then renumbers the numerator column from the
 * first changed row and recomputes line tops from the first height change. It keeps a count of
 * lines at the widest width so that a full rescan is needed only when that count runs out. Paint
 * and HitTest call Layout themselves only when the row count differs from the last pass; otherwise
 * they rely on lineTops_ from that pass. Measuring, painting and hit-testing all go through a
 * TLineWalker over this view, and caches_ carries the layout key, numbering, numerator widths and
 * last cursor modes from one pass to the next.
 */
#include "editor/view.h"

#include <algorithm>

#include "editor/linewalker.h"

namespace qw {

namespace {

// Length of the text NumeratorText gives for a number: digits, sign and the blank.
std::uint8_t numeratorTextLength(std::int64_t number) {
    // Starts at 1 for the trailing blank, plus 1 more for a minus sign; for example -12 gives 2,
    // and the loop adds 2 digits for 4 ("-12 ").
    std::uint8_t length = number < 0 ? 2 : 1;
    // The magnitude is negated in unsigned arithmetic, so the most negative int64 does not
    // overflow.
    std::uint64_t magnitude = number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
    // A do-while counts one digit even for 0, so 0 gives length 2 ("0 ").
    do {
        ++length;
        magnitude /= 10;
    } while (magnitude != 0);
    return length;
}

// Everything outside the lines that changes the layout of every line.
std::string layoutKeyOf(const TEditorDocument& document, const TViewOptions& options) {
    const TDocumentSettings& s = document.settings;
    // The '\0' separators keep font names apart, so "ab"+"c" and "a"+"bc" give different keys.
    std::string key = s.textFontName + '\0' + s.basicFontName + '\0';
    // Each value ends with a comma, so 1,23 and 12,3 give different keys.
    for (int value : {s.textFontHeight, s.basicFontHeight, s.zoom, int(s.sinclairFont), int(s.forceLetterMode),
                      int(document.Mode()), int(document.TokenSet()), int(document.BasicSmall()),
                      int(options.showControlCodes), int(options.rasterJump), options.wideIndex, options.smallIndex,
                      int(options.windowsCursor)})
        key += std::to_string(value) + ',';
    return key;
}

// Whether a caret marker item starts at this column of the line.
bool caretItemAt(std::string_view line, std::int32_t column) {
    // Columns are 1-based: column 1 looks at byte 0.
    if (column < 1 || static_cast<std::size_t>(column) > line.size()) return false;
    if (byteAt(line, static_cast<std::size_t>(column - 1)) != cc_caret) return false;
    // Steps item by item from the line start; only if a step lands exactly on the column does the
    // caret byte begin an item, rather than sit inside a longer one.
    std::size_t p = 1;
    while (p < static_cast<std::size_t>(column)) p += ItemStep(line, p);
    return p == static_cast<std::size_t>(column);
}

}  // namespace

TDocumentView::TDocumentView(TEditorDocument& document, const TULAColorPalette& palette)
    : document_(document), palette_(palette), caches_(std::make_unique<TViewCaches>()) {}

TDocumentView::~TDocumentView() = default;

void TDocumentView::InvalidateLayout() {
    // Marking from row 0 makes the next Layout measure every line.
    document_.MarkFrom(0);
    caches_->Clear();
}

// --- Layout -------------------------------------------------------------------------------

// Numbers the lines from the first changed numerator on. `structural`: rows were added or
// removed, so every row from the first dirty one on is read again; otherwise only the dirty
// rows can have changed.
void TDocumentView::updateNumbering(TCanvas& canvas, bool structural) {
    TViewCaches& c = *caches_;
    const std::size_t n = document_.LineCount();
    std::vector<TRowNumbering>& numbering = c.numbering;
    // Existing entries keep their old values for comparison; added rows get default entries.
    numbering.resize(n);

    // Stays n when no numerator changed, and then the running totals are left as they are.
    std::size_t from = n;  // first row whose numerator changed
    const auto reread = [&](std::size_t row) {
        TNumeratorKind kind;
        std::int32_t value;
        TRowNumbering fresh;
        // A row without a numerator keeps the default-constructed entry.
        if (ReadNumerator(document_.Line(row), kind, value)) {
            fresh.kind = kind;
            fresh.value = value;
        }
        TRowNumbering& entry = numbering[row];
        // In a structural pass every reread row counts as changed, since rows have moved and the
        // stored entry may belong to another line.
        if (structural || entry.kind != fresh.kind || entry.value != fresh.value) {
            entry.kind = fresh.kind;
            entry.value = fresh.value;
            from = std::min(from, row);
        }
    };
    if (structural) {
        // Layout fills dirtyRows in ascending order, so front() is the lowest dirty row and
        // everything after it is reread.
        for (std::size_t row = c.dirtyRows.empty() ? n : c.dirtyRows.front(); row < n; ++row) reread(row);
    } else {
        for (std::size_t row : c.dirtyRows) reread(row);
    }
    if (from < n) {
        // Resumes the running number and maximum length from the row above, so rows before `from`
        // are not visited. For example, start 10, then +10, then a row without a numerator, then
        // +10 gives 10, 20, 20, 30.
        std::int64_t running = from > 0 ? numbering[from - 1].running : 0;
        std::uint8_t maxLength = from > 0 ? numbering[from - 1].maxLength : 0;
        for (std::size_t row = from; row < n; ++row) {
            TRowNumbering& entry = numbering[row];
            if (entry.kind != 0) {
                // A start numerator sets the number; any other kind adds its value to it.
                running = entry.kind == nk_start ? entry.value : running + entry.value;
                // maxLength is a running maximum, so the last row holds the longest number text in
                // the document.
                maxLength = std::max(maxLength, numeratorTextLength(running));
            }
            entry.running = running;
            entry.maxLength = maxLength;
        }
    }

    // The column is as wide as the longest number text; widths are measured once per length.
    const std::uint8_t length = n > 0 ? numbering[n - 1].maxLength : 0;
    int width = 0;
    if (length > 0) {
        // Widths are indexed by text length, so the vector must reach index `length`.
        if (c.numeratorWidths.size() <= length) c.numeratorWidths.resize(length + 1u, 0);
        if (c.numeratorWidths[length] == 0) {
            c.UseFont(canvas, c.numeratorFont);
            // Measures `length - 1` zeros plus a blank (length 4 gives "000 "). The max with 1
            // keeps a stored width from being 0, which marks an unmeasured length.
            c.numeratorWidths[length] = std::max(1, canvas.TextWidth(std::string(length - 1u, '0') + " "));
        }
        width = c.numeratorWidths[length];
    }
    numeratorWidth_ = width;
}

void TDocumentView::findWidestLine() {
    // Rescans all lines. widestCount restarts at 0 whenever a wider line appears, so it ends as
    // the number of lines at the widest width.
    widestLine_ = 0;
    caches_->widestCount = 0;
    for (const TLineState& s : document_.States()) {
        if (s.lineWidth > widestLine_) {
            widestLine_ = s.lineWidth;
            caches_->widestCount = 0;
        }
        if (s.lineWidth == widestLine_) ++caches_->widestCount;
    }
}

bool TDocumentView::Layout(TCanvas& canvas, int bottom) {
    TViewCaches& c = *caches_;
    c.ForgetCanvasFont();
    std::vector<TLineState>& states = document_.States();
    const std::size_t n = document_.LineCount();

    // The key covers fonts, zoom, modes and options. When it changes, every line is marked and the
    // numerator font is rebuilt, and the stored widths are dropped because they were measured with
    // the old font.
    const std::string key = layoutKeyOf(document_, options);
    if (key != c.layoutKey) {
        c.layoutKey = key;
        document_.MarkFrom(0);
        const TDocumentSettings& s = document_.settings;
        c.numeratorFont = TCanvasFont{};
        c.numeratorFont.name = s.textFontName;
        // Pixel height is font height times zoom, each at least 1; for example, 8 at zoom 2 gives
        // 16.
        c.numeratorFont.pixelHeight = std::max(1, s.textFontHeight * std::max(1, s.zoom));
        c.UseFont(canvas, c.numeratorFont);
        c.numeratorTextHeight = canvas.TextHeight("1");
        c.numeratorWidths.clear();
    }
    // The cursor cell's letter changes the caret line's width.
    const TCursorModes& last = c.lastCursorModes;
    // Only the caret's row is invalidated, and only when the row exists and the syntax-error flag
    // or a cursor mode differs from the last pass.
    if (caret_.present && static_cast<std::size_t>(caret_.position.row) < n &&
        (syntaxErrorShown != c.lastSyntaxError || cursorModes.extended != last.extended ||
         cursorModes.graphics != last.graphics || cursorModes.capsLock != last.capsLock))
        states[static_cast<std::size_t>(caret_.position.row)].layoutValid = false;
    c.lastSyntaxError = syntaxErrorShown;
    c.lastCursorModes = cursorModes;

    document_.ResetFirstLineState();

    // The rows to measure. A record that was never measured belongs to an inserted line: rows
    // have moved, so tops and numbers are worked out again from the first dirty row on.
    bool structural = n != c.rowCount || lineTops_.size() != n + 1;
    c.dirtyRows.clear();
    for (std::size_t row = 0; row < n; ++row) {
        const TLineState& s = states[row];
        if (s.layoutValid) continue;
        c.dirtyRows.push_back(row);
        // A height of 0 marks a record that was never measured.
        if (s.lineHeight == 0) structural = true;
    }
    // When lines were removed at the end, no record is dirty; the last row gives numbering and
    // tops a start.
    if (structural && c.dirtyRows.empty() && n > 0) c.dirtyRows.push_back(n - 1);  // lines removed at the end

    const int oldNumeratorWidth = numeratorWidth_;
    updateNumbering(canvas, structural);
    // A new numerator width invalidates every row and makes the pass structural.
    if (numeratorWidth_ != oldNumeratorWidth) {
        // Every line starts elsewhere, and tabs depend on it.
        c.dirtyRows.clear();
        for (std::size_t row = 0; row < n; ++row) {
            states[row].layoutValid = false;
            c.dirtyRows.push_back(row);
        }
        structural = true;
    }

    // A pass over a text never measured may stop below `bottom` once the caret's line is done.
    std::size_t lastRow = n;  // rows from here on are left for a later pass
    std::size_t caretLine = 0;
    TTextPosition caretAt;
    // The early stop applies only when a bottom is given and every row is dirty.
    const bool bounded = bottom < std::numeric_limits<int>::max() && c.dirtyRows.size() == n;
    // Without a caret, caretLine stays 0, so the pass may stop as soon as the measured height
    // passes `bottom`.
    if (bounded && document_.FindCaret(caretAt)) caretLine = static_cast<std::size_t>(caretAt.row);
    int measuredBottom = 0;

    // Measure the dirty rows, and the rows after them whose start state changed.
    lineTops_.resize(n + 1);
    TLineWalker walker(*this, canvas);
    bool caretMeasured = false;
    TCaretInfo found;
    std::size_t firstHeightChange = n;
    int widest = widestLine_;
    bool rescanWidest = structural;
    std::size_t next = 0;  // index into the dirty rows
    std::size_t row = c.dirtyRows.empty() ? n : c.dirtyRows.front();
    while (row < n) {
        // Rows from here on keep layoutValid clear and their old height (0 for new rows), and the
        // return value reports false.
        if (bounded && measuredBottom > bottom && row > caretLine) {
            lastRow = row;
            break;
        }
        TLineState& s = states[row];
        if (!s.layoutValid) {
            const int oldHeight = s.lineHeight, oldWidth = s.lineWidth;
            const TWalkResult measured = walker.Walk(wm_measure, row);
            s.lineHeight = measured.lineHeight;
            s.lineWidth = measured.lineWidth;
            s.layoutValid = true;
            measuredBottom += s.lineHeight;
            // The next row's start state comes from this row's end; if that row is left invalid,
            // it is measured next even when it was not dirty.
            if (row + 1 < n) CarryLineState(measured.endState, states[row + 1]);
            if (measured.caretFound) {
                caretMeasured = true;
                found = measured.caret;
            }
            // Tops are recomputed from the first row whose height changed.
            if (s.lineHeight != oldHeight) firstHeightChange = std::min(firstHeightChange, row);
            // Keeps the widest count up to date without a rescan. For example, with widest 300 and
            // count 2, a 300 row shrinking to 250 leaves count 1, and a row growing to 320 makes
            // widest 320 with count 1.
            if (!rescanWidest && s.lineWidth != oldWidth) {
                if (oldWidth == widest) --c.widestCount;
                if (s.lineWidth > widest) {
                    widest = s.lineWidth;
                    c.widestCount = 1;
                } else if (s.lineWidth == widest) {
                    ++c.widestCount;
                }
            }
        }
        while (next < c.dirtyRows.size() && c.dirtyRows[next] <= row) ++next;
        // An invalid next row (for example, one whose start state was changed by CarryLineState)
        // is measured next; otherwise the walk jumps to the next dirty row.
        if (row + 1 < n && !states[row + 1].layoutValid)
            ++row;
        else
            row = next < c.dirtyRows.size() ? c.dirtyRows[next] : n;
    }

    // Line tops from the first row whose height or place changed.
    std::size_t from = structural ? (c.dirtyRows.empty() ? 0 : c.dirtyRows.front()) : firstHeightChange;
    if (from < n || structural) {
        from = std::min(from, n);
        // Resumes from the row above, so tops above `from` are kept.
        int top = from > 0 ? lineTops_[from - 1] + states[from - 1].lineHeight : 0;
        for (std::size_t k = from; k < n; ++k) {
            lineTops_[k] = top;
            top += states[k].lineHeight;
        }
        // The extra last entry holds the total height.
        lineTops_[n] = top;
    }
    totalHeight_ = lineTops_[n];
    widestLine_ = widest;
    // A count at or below 0 means every line at the old widest width changed, so a full rescan
    // finds the new maximum.
    if (rescanWidest || c.widestCount <= 0) findWidestLine();
    c.rowCount = n;

    if (caretMeasured) {
        caret_ = found;
    } else {
        // The caret stands in an unchanged line: where it was, or (rows moved) found anew.
        const bool inPlace = caret_.present && static_cast<std::size_t>(caret_.position.row) < n &&
                             caretItemAt(document_.Line(static_cast<std::size_t>(caret_.position.row)),
                                         caret_.position.column);
        TTextPosition position;
        if (!inPlace) {
            if (document_.FindCaret(position)) {
                // Re-walks the caret's row only to get the caret details; its height and tops are
                // not touched.
                const TWalkResult measured = walker.Walk(wm_measure, static_cast<std::size_t>(position.row));
                caret_ = measured.caret;
            } else {
                caret_.present = false;
            }
        }
    }
    if (caret_.present) {
        const auto caretRow = static_cast<std::size_t>(caret_.position.row);
        // Line tops are filled in after every path, since a walk does not know the final tops.
        caret_.lineTop = lineTops_[caretRow];
        caret_.lineBottom = lineTops_[caretRow] + states[caretRow].lineHeight;
    }
    return lastRow == n;
}

int TDocumentView::LineTop(std::size_t row) const {
    if (lineTops_.empty()) return 0;
    // Rows past the end are clamped to the last entry, which is the total height.
    return lineTops_[std::min(row, lineTops_.size() - 1)];
}

int TDocumentView::LineHeight(std::size_t row) const {
    return row < document_.LineCount() ? document_.State(row).lineHeight : 0;
}

std::size_t TDocumentView::RowAt(int y) const {
    // Uses the smaller of the line count and the tops entries, so stale tops are not read past
    // their end.
    const std::size_t n = std::min(document_.LineCount(), lineTops_.empty() ? 0 : lineTops_.size() - 1);
    if (n == 0) return 0;
    const auto end = lineTops_.begin() + static_cast<std::ptrdiff_t>(n);
    // upper_bound finds the first top above y, and the row before it covers y. With tops 0, 16,
    // 32, y = 20 gives row 1, a y below the document gives the last row, and a negative y gives 0.
    const auto it = std::upper_bound(lineTops_.begin(), end, y);
    return it == lineTops_.begin() ? 0 : static_cast<std::size_t>(it - lineTops_.begin()) - 1;
}

std::optional<std::int64_t> TDocumentView::LineNumeratorNumber(std::size_t row) const {
    if (row >= caches_->numbering.size() || caches_->numbering[row].kind == 0) return std::nullopt;
    return caches_->numbering[row].running;
}

// --- Painting and hit-testing -------------------------------------------------------------

bool TDocumentView::Paint(TCanvas& canvas, const TRect& view, const std::function<bool()>& stop) {
    const std::size_t n = document_.LineCount();
    // Relayout happens here only when rows were added or removed; changed lines need an explicit
    // Layout call.
    if (lineTops_.size() != n + 1 || caches_->rowCount != n) Layout(canvas);
    caches_->ForgetCanvasFont();

    TLineWalker walker(*this, canvas);
    walker.caretPresent = caret_.present;
    if (!document_.SelectionEmpty()) {
        walker.selection.empty = false;
        document_.SelectionRange(walker.selection.start, walker.selection.end);
    }
    const auto& states = document_.States();
    // True when the line overlaps the view's vertical range.
    const auto inView = [&](std::size_t row) {
        const int top = lineTops_[row];
        return top < view.Bottom() && top + states[row].lineHeight > view.top;
    };

    const std::size_t caretRow = caret_.present ? static_cast<std::size_t>(caret_.position.row) : n;
    // The caret line is painted before `stop` is first asked, so it is drawn even when painting
    // ends early.
    if (caretRow < n && inView(caretRow)) walker.Walk(wm_paint, caretRow, lineTops_[caretRow], 0, view);
    // Starts at the row covering the view top and ends at the first row whose top is at or below
    // the view bottom.
    for (std::size_t row = RowAt(view.top); row < n && lineTops_[row] < view.Bottom(); ++row) {
        if (row == caretRow || !inView(row)) continue;
        if (stop && stop()) return false;
        walker.Walk(wm_paint, row, lineTops_[row], 0, view);
    }
    if (totalHeight_ < view.Bottom()) {
        const int from = std::max(totalHeight_, view.top);
        // Converts to canvas y by subtracting view.top. With total 100 and a view from 80 to 200,
        // the fill starts at canvas y 20 and is 100 high.
        canvas.FillRect({0, from - view.top, view.width, view.Bottom() - from}, colours.desktop);
    }
    return true;
}

TTextPosition TDocumentView::HitTest(TCanvas& canvas, int x, int y) {
    const std::size_t n = document_.LineCount();
    if (lineTops_.size() != n + 1 || caches_->rowCount != n) Layout(canvas);
    caches_->ForgetCanvasFont();
    const std::size_t row = RowAt(y);
    TLineWalker walker(*this, canvas);
    // Hit-testing uses only x; the row already comes from y.
    const TWalkResult hit = walker.Walk(wm_hitTest, row, 0, x);
    return {hit.hitColumn, static_cast<std::int32_t>(row)};
}

// --- Scrolling ----------------------------------------------------------------------------

TScrollRange TDocumentView::HorizontalScroll(int viewWidth) const {
    TScrollRange range;
    range.largeStep = std::max(1, viewWidth / 2);
    // The small horizontal step is a fixed 4 pixels; the large step is half the view, at least 1.
    range.smallStep = 4;
    if (widestLine_ > viewWidth) {
        range.enabled = true;
        // The maximum is how far the widest line overruns the view; scrolling stays disabled when
        // it fits.
        range.maximum = widestLine_ - viewWidth;
    }
    return range;
}

TScrollRange TDocumentView::VerticalScroll(int viewHeight) const {
    TScrollRange range;
    range.largeStep = std::max(1, viewHeight / 2);
    // The small vertical step is the caret line's height, or 1 when it is 0 (for example, with no
    // caret).
    range.smallStep = std::max(1, caret_.lineBottom - caret_.lineTop);
    if (totalHeight_ > viewHeight) {
        range.enabled = true;
        range.maximum = totalHeight_ - viewHeight;
    }
    return range;
}

void TDocumentView::ScrollToCaret(int& scrollX, int& scrollY, int viewWidth, int viewHeight) const {
    if (!caret_.present) return;
    const int right = caret_.left + caret_.width;
    // Moves left or right only as far as needed; for example, a caret at 500 with width 8 in a
    // 400-wide view from 0 sets scrollX to 108.
    if (caret_.left < scrollX)
        scrollX = caret_.left;
    else if (right > scrollX + viewWidth)
        scrollX = right - viewWidth;
    if (caret_.lineTop < scrollY)
        scrollY = caret_.lineTop;
    else if (caret_.lineBottom > scrollY + viewHeight)
        scrollY = caret_.lineBottom - viewHeight;
    // Clamped at 0 so a caret near the origin never gives negative offsets.
    scrollX = std::max(scrollX, 0);
    scrollY = std::max(scrollY, 0);
}

// --- Status line --------------------------------------------------------------------------

TStatusTexts TDocumentView::Status(const std::string& fileType, const std::string& path) const {
    TStatusTexts status;
    // The column is the item count before the caret; the row is shown 1-based, widened to 64 bits
    // so adding 1 cannot overflow.
    status.position = "Col:" + std::to_string(caret_.itemCountBefore) + ", Row:" +
                      std::to_string(static_cast<std::int64_t>(caret_.position.row) + 1);
    status.modified = document_.ModifiedText();
    status.fileType = fileType;
    status.mode = document_.ModeText();
    status.path = path;

    THelpCaption caption;
    // A held shift key takes precedence. Otherwise the order is: syntax check hook, then REM, then
    // string position, then the syntax help hook outside text mode.
    switch (keyboardShift) {
        case ks_symbol: caption = {"Symbol Shift", hl_symbolShift, false}; break;
        case ks_caps: caption = {"Caps Shift", hl_capsShift, false}; break;
        case ks_symbolCaps: caption = {"Symbol+Caps", hl_symbolCaps, false}; break;
        default: {
            THelpCaption hooked;
            if (syntaxCheckCaption && syntaxCheckCaption(hooked)) {
                caption = hooked;
            } else if (caret_.present && caret_.state.afterRem) {
                caption = {"REM [<remarks>]", hl_remark, false};
            } else if (caret_.present && caret_.state.inString) {
                const int position = caret_.state.stringPosition;
                // col is the string position modulo 32; for example, 37 gives col=5.
                caption = {"String Pos: " + std::to_string(position) + " (col=" + std::to_string(position % 32) + ")",
                           hl_string, false};
            } else if (document_.Mode() != em_text && syntaxHelpCaption && syntaxHelpCaption(hooked)) {
                caption = hooked;
            }
            break;
        }
    }
    // An empty caption is hidden, and the drop-down arrow shows only on a shown caption.
    if (caption.text.empty()) caption.look = hl_hidden;
    status.help = caption.text;
    status.helpLook = caption.look;
    status.helpHasMore = caption.look != hl_hidden && caption.hasMore;
    return status;
}

}  // namespace qw
