#pragma once

#include <QAccessibleWidget>

namespace textedit {

class TextView;

// What assistive technology sees of a TextView: an editable text in which each CR LF is one
// line break, so an offset counts a break as one character and the caret can stand only on
// either side of it. Every answer reads only the range it is asked about. Edits made through
// it take the widget's own edit path, so undo and the change notifications see a keystroke.
class TextViewAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
  public:
    explicit TextViewAccessible(QWidget* widget);

    // Makes Qt ask this class for every TextView; called once by the widget.
    static void Register();
    // Tell assistive technology of a change of the buffer: at byte `pos`, `removed` gave way
    // to `inserted`.
    static void TextEdited(TextView* view, qsizetype pos, const QByteArray& removed,
                           const QByteArray& inserted);
    // Tell assistive technology where the caret is, and of the selection when it changed.
    static void CaretMoved(TextView* view);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    // The viewport and the scroll bars' frames are the text's own parts, not objects of
    // their own: the text is the whole of what a reader reads.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

  private:
    TextView* View() const;
    // Offsets of the interface and byte positions of the buffer, both ways. Offsets count the
    // units of the text offered (UTF-16, as QString does), each CR LF once.
    int ToOffset(qsizetype pos) const;
    qsizetype ToPosition(int offset) const;
    qsizetype Utf8PositionOf(int offset) const;
    // The end of the character at pos, a CR LF as one.
    qsizetype CharEnd(qsizetype pos) const;
    // The unit of the boundary type around the offset: [start, end), in offsets.
    void Unit(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const;

    // The selection last announced, in offsets: a change of it is announced once.
    int announcedStart_ = 0;
    int announcedEnd_ = 0;
};

}  // namespace textedit
