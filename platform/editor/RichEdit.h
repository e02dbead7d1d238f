#pragma once

#include <QByteArray>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/LineBreaks.h"
#include "platform/SharedText.h"
#include "platform/TextEncoding.h"

class QMenuBar;
class PagedTextLoader;
class QKeyEvent;

// Options of FindText and ReplaceAll.
enum TSearchType : unsigned { stWholeWord = 1u << 0, stMatchCase = 1u << 1 };
using TSearchTypes = unsigned;

// The editor control in plain-text mode. Its text is bytes in the buffer form of its encoding
// (see TextEncoding) with every line break as CR LF; positions and lengths are 0-based byte
// offsets, so a line break counts two, a UTF-8 character one to four.
// The editing widget itself stays inside; nothing outside this class touches it.
class TRichEdit : public QWidget {
  public:
    explicit TRichEdit(QWidget* parent = nullptr);
    ~TRichEdit() override;

    // The whole text, and its length. Of a file read in pages, the whole file's text: these, and
    // every other function here that needs the text to its end (TextShared, ForEachSpan,
    // ReplaceAll, SelectAll, Print, Ctrl+End, FindText unless it finds a match in what has come
    // in), wait until the file has been gone through.
    QByteArray Text() const;
    // The whole text without joining it: the loaded text shared, what was inserted since
    // copied. It stays as it is while the editor's text goes on changing.
    SharedText TextShared() const;
    // Gives each piece of the text as the editor holds it to f(data, size), in order and
    // without copying, until f returns false: for writing the text without joining it.
    void ForEachSpan(const std::function<bool(const char* data, qsizetype size)>& f) const;
    // The pages of the file that the text reads its loaded part from, if it does so.
    const PagedText* Paged() const;
    qsizetype TextLength() const;
    // Replace the whole text. Neither counts as a change (OnChange is not raised), and the
    // undo history starts afresh, so Undo never brings back the text that was there before.
    void SetText(const QByteArray& text);
    // The same, for text whose every break is CR LF and whose lines are found already (as
    // CountLineBreaks finds them), so that they are not looked for again.
    void SetText(const QByteArray& text, LinePoints lines);
    // The same for the text of a file too large to hold, read from it a page at a time. Should
    // another program shorten the file, OnSourceShortened runs once, after the event that read;
    // should a page not be read at all, OnReadFailed does.
    // When the pages do not yet reach the file's end, the rest is gone through in the background
    // and joins the text's end as it comes, the screen, the selection and the undo history as
    // they were: OnLoadProgress tells how far it has come.
    void SetText(std::shared_ptr<PagedText> text, LinePoints lines);
    // Whether the file the text is read from is still being gone through, and waiting until it
    // has been (a wait cursor meanwhile).
    bool Loading() const { return loader_ != nullptr; }
    void FinishLoading() const;
    void Clear();
    // The encoding whose buffer form the text is in (see TextEncoding): it decides how text
    // entering from outside is taken. Windows-1252 until set.
    void SetEncoding(TextEncoding::Encoding encoding);
    TextEncoding::Encoding Encoding() const { return encoding_; }
    // How many positions the text takes once it has entered (a line break two; in UTF-8 a
    // character one to four).
    qsizetype TextLengthOf(const QString& text) const;

    qsizetype SelStart() const;
    qsizetype SelLength() const;
    // A caret at the position, nothing selected.
    void SetSelStart(qsizetype position);
    // Selects from the current start over that many characters and scrolls it into view.
    void SetSelLength(qsizetype length);

    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void SelectAll();
    void Undo();
    bool CanUndo() const;

    // The first occurrence of the text that lies wholly within [start, start + length), or -1.
    // Without stMatchCase letters match in either case. With stWholeWord an occurrence counts
    // only where neither the character before it nor the one after it is a letter or a digit.
    // A line break in the text matches a line break of the document. In a UTF-8 document
    // letters fold by Unicode's simple case folding (see textedit::BytePattern), so a match can
    // take more or fewer bytes than the text: their count goes to *foundLength.
    qsizetype FindText(const QString& text, qsizetype start, qsizetype length, TSearchTypes options,
                       qsizetype* foundLength = nullptr) const;
    // Replaces the selection with the text, as one change that Undo reverts; the caret then
    // stands after it. The text enters like a paste: what the code page lacks becomes '?'.
    void SetSelText(const QString& text);
    // Replaces every non-overlapping occurrence from the start of the text to its end, as one
    // change that Undo reverts. Returns how many were replaced.
    qsizetype ReplaceAll(const QString& text, const QString& replacement, TSearchTypes options);

    // The editor takes the keyboard focus, and its window becomes the active one.
    void SetFocus();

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
    // Runs after every change of the text: typing, cut, paste, drop, undo, replacing. Not
    // for SetText and Clear.
    std::function<void()> OnChange;
    // Runs for every change of the text, before OnChange: every edit, undo and redo, but not
    // SetText and Clear. At `position`, `removedLength` characters gave way to `inserted`;
    // applying the reported changes in order to the old text gives the new one.
    std::function<void(qsizetype position, qsizetype removedLength, const QByteArray& inserted)>
        OnEdit;
    // Runs when files of this computer are dropped on the editor, with their paths, in place
    // of their names going in as text. Dropped text still goes in as text; while this is
    // unset, so do dropped files.
    std::function<void(const QStringList& files)> OnDropFiles;
    // Runs when the file that the text is read from in pages is found shorter than it was.
    std::function<void()> OnSourceShortened;
    // Runs as the file is gone through in the background: `done` of its `total` bytes; the last
    // time with both the same: at its end, when a read failed (then OnReadFailed runs too: the
    // text ends where the file could be read to), or when a new text stops the reading.
    std::function<void(qint64 done, qint64 total)> OnLoadProgress;
    // Runs once for a text read in pages when its file could not be read: the loading ended
    // early, or a page reads as NUL.
    std::function<void()> OnReadFailed;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Widget;

    // The dropped files of a drag over the editor: empty when it brings none, or nobody
    // takes them.
    QStringList DroppedFiles(const QEvent& event) const;
    // The menu item whose shortcut the key press is, if any.
    QAction* MenuItemOfKey(const QKeyEvent& key) const;
    void ApplyColors();
    // The position, within the text.
    qsizetype Clamped(qsizetype position) const;
    // Goes on with a new text: the old one's loader stops.
    void StopLoading();
    // Joins the parts of the file gone through since to the text's end.
    void TakeLoadedParts() const;
    // OnReadFailed, once for a text: the loading that ends early and the pages that then
    // read as NUL are one failure of the same file.
    void SayReadFailed() const;
    // A key press on its way to the editor: true when a menu item took it.
    bool TakeKeyPress(const QKeyEvent& key);
    // A key that goes to the text's end or takes all of it: the whole file must be there.
    static bool ReachesTheEnd(const QKeyEvent& key);

    Widget* edit_;
    QMenuBar* menuBar_ = nullptr;
    TFont font_;
    TColor color_ = clWindow;
    TextEncoding::Encoding encoding_ = TextEncoding::Encoding::Windows1252;
    // While a file read in pages is gone through: its text and the loader.
    mutable std::shared_ptr<PagedText> loading_;
    mutable std::unique_ptr<PagedTextLoader> loader_;
    mutable std::atomic<bool> partsPosted_{false};
    mutable bool readFailedSaid_ = false;
};
