/*
 * Presents the text of an editing widget to assistive technology through Qt's accessibility
 * interfaces. Qt obtains the object from the installed factory; after that, offsets come in,
 * ToPosition turns them into byte positions, the widget or its buffer does the work, and ToOffset
 * turns the results back. Both conversions count UTF-16 units and take a CR LF as one, so they
 * must be changed together. The widget reports its edits and caret moves through static functions,
 * which do nothing while accessibility is inactive. The only state kept here is the selection last
 * announced; text, caret and selection are read afresh from the widget.
 */
#include "platform/editor/textedit/TextViewAccessible.h"

#include <algorithm>
#include <climits>

#include "platform/TextRules.h"
#include "platform/editor/textedit/TextView.h"

namespace textedit {

namespace {

// Qt passes a class name with the object. The widget check makes the static cast valid, and null
// leaves the object to Qt's other factories. The interface returned belongs to Qt's accessibility
// cache, so nothing here deletes it.
QAccessibleInterface* Factory(const QString& key, QObject* object) {
    if (key == QLatin1String("textedit::TextView") && object && object->isWidgetType()) {
        return new TextViewAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

// How many units of the offered text (UTF-16, as QString counts) the UTF-8 bytes [from, to)
// make, from a character's start to one's: one a character or stray byte, two beyond the
// basic plane. An LF counts too: the caller takes off one a CR LF.
qsizetype Utf8Units(const TextBuffer& b, qsizetype from, qsizetype to) {
    constexpr qsizetype kChunk = qsizetype{64} * 1024;
    qsizetype units = 0;
    for (qsizetype at = from; at < to;) {
        const qsizetype want = std::min(kChunk, to - at);
        // A few bytes more, so a sequence that starts in this chunk is seen whole.
        const QByteArray bytes = b.Read(at, std::min(want + 3, b.Size() - at));
        const char* const begin = bytes.constData();
        const char* const end = begin + bytes.size();
        const char* p = begin;
        while (p < begin + want) {
            const int n = TextEncoding::Utf8SequenceLength(p, end);
            units += n == 4 ? 2 : 1;
            // A byte that starts no sequence still moves the walk on by one, or the loop would
            // never end.
            p += std::max(n, 1);
        }
        // The walk may pass the chunk's end by the rest of one sequence, and the next chunk starts
        // where it really stopped. A three-byte character starting at byte 65535 ends the first
        // chunk at 65538, not 65536, so no character is counted twice.
        at += p - begin;
    }
    return units;
}

// Null while the widget is being destroyed.
TextViewAccessible* InterfaceOf(TextView* view) {
    // A null interface stays null through the cast, and one of another class becomes null, so
    // callers have a single pointer to test.
    return dynamic_cast<TextViewAccessible*>(QAccessible::queryAccessibleInterface(view));
}

}  // namespace

TextViewAccessible::TextViewAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::EditableText) {}

void TextViewAccessible::Register() {
    // The initialiser of a local static runs on the first call only, so later calls cost nothing.
    static const bool once = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)once;
}

void TextViewAccessible::TextEdited(TextView* view, qsizetype pos, const QByteArray& removed,
                                    const QByteArray& inserted) {
    // The activity test comes first, so that without a client an edit is spared the count of units
    // up to its position.
    TextViewAccessible* iface = QAccessible::isActive() ? InterfaceOf(view) : nullptr;
    if (!iface) return;
    // What lies before the change is as it was: its offset holds on either side of it.
    const int offset = iface->ToOffset(pos);
    // A replacement goes out as two events, the removal first. Both carry the same offset, since
    // the insertion is told against a text from which the removed part has gone.
    if (!removed.isEmpty()) {
        QAccessibleTextRemoveEvent event(view, offset,
                                         TextRules::ForDisplay(removed, view->Encoding()));
        QAccessible::updateAccessibility(&event);
    }
    if (!inserted.isEmpty()) {
        QAccessibleTextInsertEvent event(view, offset,
                                         TextRules::ForDisplay(inserted, view->Encoding()));
        QAccessible::updateAccessibility(&event);
    }
}

void TextViewAccessible::CaretMoved(TextView* view) {
    TextViewAccessible* iface = QAccessible::isActive() ? InterfaceOf(view) : nullptr;
    if (!iface) return;
    int start = 0;
    int end = 0;
    iface->selection(0, &start, &end);
    // No selection reads as 0, 0, which is also the initial value, so plain caret moves announce
    // no selection. When a selection of 3 to 7 is dropped, 0, 0 differs from 3, 7 and is announced
    // once.
    if (start != iface->announcedStart_ || end != iface->announcedEnd_) {
        iface->announcedStart_ = start;
        iface->announcedEnd_ = end;
        QAccessibleTextSelectionEvent event(view, start, end);
        // The event takes the selection's end as the cursor by default, which is wrong when the
        // caret stands at the start of a selection made backwards.
        event.setCursorPosition(iface->cursorPosition());
        QAccessible::updateAccessibility(&event);
    }
    QAccessibleTextCursorEvent event(view, iface->cursorPosition());
    QAccessible::updateAccessibility(&event);
}

// The factory makes this interface only under TextView's class name, which is what allows a static
// cast.
TextView* TextViewAccessible::View() const { return static_cast<TextView*>(widget()); }

// In the six bytes "ab", CR LF, "cd", the c is at byte 4: four units less one line before it give
// offset 3.
int TextViewAccessible::ToOffset(qsizetype pos) const {
    const TextBuffer& b = View()->Buffer();
    pos = std::clamp<qsizetype>(pos, 0, b.Size());
    // Utf8Units must end at a character's start, so a position inside a character counts as that
    // start. Outside UTF-8 each byte is one unit.
    const qsizetype units = b.Utf8() ? Utf8Units(b, 0, b.CharStartAt(pos)) : pos;
    // Each line before the position's line ends in a CR LF, which counts once. Offsets are ints:
    // beyond them, the last.
    return static_cast<int>(std::min<qsizetype>(units - b.LineOfPosition(pos), INT_MAX));
}

qsizetype TextViewAccessible::ToPosition(int offset) const {
    const TextBuffer& b = View()->Buffer();
    offset = std::clamp(offset, 0, characterCount());
    if (b.Utf8()) return Utf8PositionOf(offset);
    // The last line starting at or before the offset; line n starts at offset start - n.
    qsizetype lo = 0;
    qsizetype hi = b.LineCount() - 1;
    while (lo < hi) {
        // Rounded up, so that with two lines left mid is the upper one and setting lo to mid still
        // narrows the search. The search is valid because a break is two bytes, so the line starts
        // less their line numbers keep rising.
        const qsizetype mid = lo + (hi - lo + 1) / 2;
        if (b.LineStart(mid) - mid <= offset) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return offset + lo;
}

qsizetype TextViewAccessible::Utf8PositionOf(int offset) const {
    const TextBuffer& b = View()->Buffer();
    // The line that holds the offset, then the character in it; inside a pair of surrogates
    // is the start of its character.
    qsizetype line = 0;
    qsizetype lineOffset = 0;  // of the line's start
    // Lines differ in units per byte, so there is no sum to search by as in ToPosition; the lines
    // are counted from the first.
    while (line + 1 < b.LineCount()) {
        const qsizetype next =
            lineOffset + Utf8Units(b, b.LineStart(line), b.LineEnd(line)) + 1;  // its CR LF once
        if (next > offset) break;
        lineOffset = next;
        ++line;
    }
    qsizetype pos = b.LineStart(line);
    const qsizetype end = b.LineEnd(line);
    for (qsizetype at = lineOffset; pos < end;) {
        int length = 0;
        const char32_t c = b.CharAt(pos, &length);
        at += c > 0xFFFF ? 2 : 1;
        // Stops before the character whose units pass the offset. With "a" and then an emoji,
        // offsets 1 and 2 both give byte 1, the emoji's start. An offset on the break runs the
        // loop out and gives the line's end.
        if (at > offset) break;
        pos += length;
    }
    return pos;
}

qsizetype TextViewAccessible::CharEnd(qsizetype pos) const {
    const TextBuffer& b = View()->Buffer();
    // Nothing follows the end of the text, so its position comes back unchanged and the range is
    // empty.
    if (pos >= b.Size()) return pos;
    if (b.At(pos) == '\r' && pos + 1 < b.Size() && b.At(pos + 1) == '\n') return pos + 2;
    return pos + b.CharLength(pos);
}

void* TextViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    // With several base classes each interface has its own address inside the object. The result
    // is an untyped pointer, so the cast must pick the right base here.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString TextViewAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Value) return QAccessibleWidget::text(t);
    // The value is the line at the caret: the whole text is read through the text interface.
    int start = 0;
    int end = 0;
    Unit(cursorPosition(), QAccessible::LineBoundary, &start, &end);
    return text(start, end);
}

QAccessible::State TextViewAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

void TextViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // Callers get 0, 0 for an unknown index as well as for an empty selection; CaretMoved relies
    // on the latter.
    if (selectionIndex != 0 || selectionCount() == 0) return;
    *startOffset = ToOffset(View()->SelectionStart());
    *endOffset = ToOffset(View()->SelectionEnd());
}

int TextViewAccessible::selectionCount() const {
    return View()->SelectionStart() == View()->SelectionEnd() ? 0 : 1;
}

void TextViewAccessible::addSelection(int startOffset, int endOffset) {
    // The widget has one selection, so adding one replaces it.
    setSelection(0, startOffset, endOffset);
}

void TextViewAccessible::removeSelection(int selectionIndex) {
    // The caret stays where it is and the anchor joins it.
    if (selectionIndex == 0) View()->SetSelection(View()->Caret(), View()->Caret());
}

void TextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) View()->SetSelection(ToPosition(startOffset), ToPosition(endOffset));
}

int TextViewAccessible::cursorPosition() const { return ToOffset(View()->Caret()); }

void TextViewAccessible::setCursorPosition(int position) {
    const qsizetype pos = ToPosition(position);
    View()->SetSelection(pos, pos);
}

QString TextViewAccessible::text(int startOffset, int endOffset) const {
    // A negative end means the end of the text. Other offsets out of range are clamped by
    // ToPosition, and a reversed range gives an empty string.
    if (endOffset < 0) endOffset = characterCount();
    const qsizetype from = ToPosition(startOffset);
    const qsizetype to = ToPosition(endOffset);
    if (to <= from) return QString();
    return TextRules::ForDisplay(View()->Buffer().Read(from, to - from), View()->Encoding());
}

void TextViewAccessible::Unit(int offset, QAccessible::TextBoundaryType type, int* start,
                              int* end) const {
    const TextBuffer& b = View()->Buffer();
    const int count = characterCount();
    offset = std::clamp(offset, 0, count);
    const qsizetype pos = ToPosition(offset);
    switch (type) {
        case QAccessible::CharBoundary:
            *start = ToOffset(pos);
            *end = ToOffset(CharEnd(pos));
            return;
        case QAccessible::WordBoundary: {
            // Both walks are held to the line of the position, so a word never spans a break.
            qsizetype s = pos;
            qsizetype e = pos;
            const qsizetype lineStart = b.LineStart(b.LineOfPosition(pos));
            const qsizetype lineEnd = b.LineEnd(b.LineOfPosition(pos));
            while (s > lineStart && b.IsWordAt(b.CharStartBefore(s))) s = b.CharStartBefore(s);
            while (e < lineEnd && b.IsWordAt(e)) e += b.CharLength(e);
            *start = ToOffset(s);
            *end = ToOffset(e);
            if (*start == *end) *end = ToOffset(CharEnd(pos));  // a break or a mark is a unit alone
            return;
        }
        case QAccessible::NoBoundary:
            *start = 0;
            *end = count;
            return;
        default: {  // sentence, paragraph and line: the logical line with its break
            // In "ab", CR LF, "cd", offsets 0 to 2 give [0, 3), break included, and 3 to 5 give
            // [3, 5), since the last line has no break.
            const qsizetype line = b.LineOfPosition(pos);
            *start = ToOffset(b.LineStart(line));
            *end = line + 1 < b.LineCount() ? ToOffset(b.LineStart(line + 1)) : count;
            return;
        }
    }
}

QString TextViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
    Unit(offset, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString TextViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
    int s = 0;
    int e = 0;
    Unit(offset, boundaryType, &s, &e);
    if (s == 0) {
        *startOffset = *endOffset = 0;
        return QString();
    }
    // The offset before the unit's start lies in what precedes it. If it falls on the second half
    // of a surrogate pair, ToPosition goes back to the character's start.
    return textAtOffset(s - 1, boundaryType, startOffset, endOffset);
}

QString TextViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    int s = 0;
    int e = 0;
    Unit(offset, boundaryType, &s, &e);
    if (e >= characterCount()) {
        *startOffset = *endOffset = characterCount();
        return QString();
    }
    return textAtOffset(e, boundaryType, startOffset, endOffset);
}

int TextViewAccessible::characterCount() const {
    const TextBuffer& b = View()->Buffer();
    const qsizetype units = b.Utf8() ? Utf8Units(b, 0, b.Size()) : b.Size();
    // There is one break fewer than lines, each counted as two units so far: "ab", CR LF, "cd"
    // makes 6 - 1 = 5.
    return static_cast<int>(std::min<qsizetype>(units - (b.LineCount() - 1), INT_MAX));
}

QRect TextViewAccessible::characterRect(int offset) const {
    QRect r = View()->CaretRect(ToPosition(offset));
    if (r.isNull()) return {};
    const QRect next = View()->CaretRect(CharEnd(ToPosition(offset)));
    // The caret's rectangle is one pixel wide and is stretched to just before the next character
    // on the same row: lefts of 10 and 18 give a right edge of 17, a width of 8. The last
    // character of a row keeps the single pixel, as its successor is drawn on another row.
    if (!next.isNull() && next.top() == r.top()) r.setRight(std::max(r.left(), next.left() - 1));
    return QRect(View()->viewport()->mapToGlobal(r.topLeft()), r.size());
}

int TextViewAccessible::offsetAtPoint(const QPoint& point) const {
    // The point is in screen coordinates, while PositionAt wants the viewport's. A point above the
    // text counts as being on the top row.
    return ToOffset(View()->PositionAt(View()->viewport()->mapFromGlobal(point)));
}

void TextViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // Scrolling follows the caret, so the substring is selected first, which replaces the user's
    // selection.
    View()->SetSelection(ToPosition(startIndex), ToPosition(endIndex));
    View()->EnsureCaretVisible();
}

QString TextViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return QString();
}

void TextViewAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void TextViewAccessible::insertText(int offset, const QString& text) {
    // An empty range replaces nothing, so the text simply goes in at the offset.
    replaceText(offset, offset, text);
}

// Both offsets become positions before anything changes, so both refer to the text as the caller
// knew it.
void TextViewAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    // The way a paste goes: the range selected, then replaced as text from outside, so the
    // change is one step of undo and notifies the form as a keystroke's does.
    View()->SetSelection(ToPosition(startOffset), ToPosition(endOffset));
    View()->InsertFromOutside(text);
}

}  // namespace textedit
