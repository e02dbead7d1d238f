#pragma once

#include <QByteArray>
#include <QWidget>
#include <functional>

#include "platform/Color.h"
#include "platform/Font.h"

class QMenuBar;
class QPlainTextEdit;

// The editor control in plain-text mode. Its text is 8-bit, in the code page, with every line
// break as CR LF; positions and lengths are 0-based and count a line break as two characters.
// The editing widget itself stays inside; nothing outside this class touches it.
class TRichEdit : public QWidget {
  public:
    explicit TRichEdit(QWidget* parent = nullptr);
    ~TRichEdit() override;

    // The whole text, and its length.
    QByteArray Text() const;
    int TextLength() const;
    // Replaces the whole text; the undo history starts afresh.
    void SetText(const QByteArray& text);
    void Clear();

    int SelStart() const;
    int SelLength() const;
    // A caret at the position, nothing selected.
    void SetSelStart(int position);
    // Selects from the current start over that many characters and scrolls it into view.
    void SetSelLength(int length);

    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void SelectAll();
    void Undo();
    bool CanUndo() const;

    TFont Font() const { return font_; }
    void SetFont(const TFont& font);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool WordWrap() const;
    void SetWordWrap(bool wrap);
    void Print(const QString& caption);  // the whole text as one job (RichEditPrint.cpp)

    // Key combinations that are shortcuts of this menu bar's items are taken by the menu
    // before the editor sees them, whether or not the item is enabled.
    void SetMenuBar(QMenuBar* menuBar) { menuBar_ = menuBar; }

    // Runs for every key press that reaches the editor, before the editor acts on it.
    std::function<void(int key, Qt::KeyboardModifiers shift)> OnKeyDown;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Widget;

    // The menu item whose shortcut the key press is, if any.
    QAction* MenuItemOfKey(const QKeyEvent& key) const;
    void ApplyColors();
    int ToEditorPosition(int position) const;
    int FromEditorPosition(int editorPosition) const;

    Widget* edit_;
    QMenuBar* menuBar_ = nullptr;
    TFont font_;
    TColor color_ = clWindow;
};
