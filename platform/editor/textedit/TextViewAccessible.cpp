#include "platform/editor/textedit/TextViewAccessible.h"

#include <algorithm>

#include "platform/editor/textedit/ByteSearch.h"
#include "platform/editor/textedit/TextView.h"

namespace textedit {

namespace {

QAccessibleInterface* Factory(const QString& key, QObject* object) {
    if (key == QLatin1String("textedit::TextView") && object && object->isWidgetType()) {
        return new TextViewAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

bool IsWord(char c) { return ByteClasses::Get().word[static_cast<unsigned char>(c)]; }

}  // namespace

TextViewAccessible::TextViewAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::EditableText) {}

void TextViewAccessible::Register() {
    static const bool once = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)once;
}

TextView* TextViewAccessible::View() const { return static_cast<TextView*>(widget()); }

void* TextViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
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
    if (selectionIndex != 0 || selectionCount() == 0) return;
    *startOffset = static_cast<int>(View()->SelectionStart());
    *endOffset = static_cast<int>(View()->SelectionEnd());
}

int TextViewAccessible::selectionCount() const {
    return View()->SelectionStart() == View()->SelectionEnd() ? 0 : 1;
}

void TextViewAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void TextViewAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) View()->SetSelection(View()->Caret(), View()->Caret());
}

void TextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) View()->SetSelection(startOffset, endOffset);
}

int TextViewAccessible::cursorPosition() const { return static_cast<int>(View()->Caret()); }

void TextViewAccessible::setCursorPosition(int position) {
    View()->SetSelection(position, position);
}

QString TextViewAccessible::text(int startOffset, int endOffset) const {
    const qsizetype from = std::max(0, startOffset);
    return View()->ToString(View()->Buffer().Read(from, endOffset - from));
}

void TextViewAccessible::Unit(int offset, QAccessible::TextBoundaryType type, int* start,
                              int* end) const {
    const TextBuffer& b = View()->Buffer();
    const auto size = static_cast<int>(b.Size());
    offset = std::clamp(offset, 0, size);
    switch (type) {
        case QAccessible::CharBoundary:
            *start = offset;
            *end = std::min(size, offset + 1);
            return;
        case QAccessible::WordBoundary: {
            qsizetype s = offset;
            qsizetype e = offset;
            const qsizetype lineStart = b.LineStart(b.LineOfPosition(offset));
            const qsizetype lineEnd = b.LineEnd(b.LineOfPosition(offset));
            while (s > lineStart && IsWord(b.At(s - 1))) --s;
            while (e < lineEnd && IsWord(b.At(e))) ++e;
            if (s == e && e < size) ++e;
            *start = static_cast<int>(s);
            *end = static_cast<int>(e);
            return;
        }
        case QAccessible::NoBoundary:
            *start = 0;
            *end = size;
            return;
        default: {  // sentence, paragraph and line: the logical line with its break
            const qsizetype line = b.LineOfPosition(offset);
            *start = static_cast<int>(b.LineStart(line));
            *end = static_cast<int>(line + 1 < b.LineCount() ? b.LineStart(line + 1) : b.Size());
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

int TextViewAccessible::characterCount() const { return static_cast<int>(View()->Buffer().Size()); }

QRect TextViewAccessible::characterRect(int offset) const {
    QRect r = View()->CaretRect(offset);
    if (r.isNull()) return {};
    const QRect next = View()->CaretRect(offset + 1);
    if (!next.isNull() && next.top() == r.top()) r.setRight(std::max(r.left(), next.left() - 1));
    return QRect(View()->viewport()->mapToGlobal(r.topLeft()), r.size());
}

int TextViewAccessible::offsetAtPoint(const QPoint& point) const {
    return static_cast<int>(View()->PositionAt(View()->viewport()->mapFromGlobal(point)));
}

void TextViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
    View()->SetSelection(startIndex, endIndex);
    View()->EnsureCaretVisible();
}

QString TextViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return QString();
}

}  // namespace textedit
