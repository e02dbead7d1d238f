// TRichEdit over Qt's plain-text widget: built when QUILLET_EDITOR_WIDGET is "plaintext" (preset
// plaintext); RichEditOnTextView.cpp is the default.
#include "platform/RichEdit.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/CodePage.h"

namespace {

// Qt's documents hold this character between two blocks, in toRawText and selectedText alike.
constexpr QChar kParagraphSeparator(0x2029);

// Text entering from outside, with its line breaks as the widget takes them.
QString Admitted(QString text) {
    // CR LF goes first: replacing lone CRs before it would turn each pair into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return CodePage::Admit(text);
}

// A text to search for, with its line breaks as the widget holds them.
QString WithBlockBreaks(QString text) {
    text.replace(QLatin1String("\r\n"), QString(kParagraphSeparator));
    text.replace(u'\r', kParagraphSeparator);
    text.replace(u'\n', kParagraphSeparator);
    return text;
}

bool IsWordCharacter(QChar c) { return c.isLetterOrNumber(); }

}  // namespace

// The editing widget: Qt's plain-text widget, with everything that enters it brought into
// the code page as it enters.
class TRichEdit::Widget : public QPlainTextEdit {
  public:
    explicit Widget(QWidget* parent) : QPlainTextEdit(parent) {}

  protected:
    // Pasted and dropped text both arrive here. The base class is not called, so text gets in only
    // by way of Admitted.
    void insertFromMimeData(const QMimeData* source) override {
        if (source && source->hasText()) insertPlainText(Admitted(source->text()));
    }

    bool canInsertFromMimeData(const QMimeData* source) const override {
        return source && source->hasText();
    }

    // Only a key whose text Admit changes is inserted here; all others, among them Enter, Tab and
    // Ctrl or Meta combinations, take Qt's usual path.
    void keyPressEvent(QKeyEvent* e) override {
        const QString text = e->text();
        const bool typesText = !text.isEmpty() && text[0].isPrint() &&
                               !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
        if (typesText) {
            const QString admitted = CodePage::Admit(text);
            if (admitted != text) {
                insertPlainText(admitted);
                e->accept();
                return;
            }
        }
        QPlainTextEdit::keyPressEvent(e);
    }

    void inputMethodEvent(QInputMethodEvent* e) override {
        const QString commit = e->commitString();
        const QString admitted = CodePage::Admit(commit);
        if (admitted != commit) {
            // The event's commit string is replaced in a copy that keeps the preedit text,
            // attributes and replacement range, so the composition goes on as the input method
            // expects.
            QInputMethodEvent copy(e->preeditString(), e->attributes());
            copy.setCommitString(admitted, e->replacementStart(), e->replacementLength());
            QPlainTextEdit::inputMethodEvent(&copy);
            return;
        }
        QPlainTextEdit::inputMethodEvent(e);
    }
};

// The editing widget is a child of this control, so Qt deletes it along with the control.
TRichEdit::TRichEdit(QWidget* parent) : QWidget(parent), edit_(new Widget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    // Focus given to the control goes on to the inner widget, whose events pass through this
    // object's eventFilter first.
    setFocusProxy(edit_);
    edit_->installEventFilter(this);
    edit_->setTabChangesFocus(false);  // Tab inserts a tab
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    font_ = TFont::FromQFont(edit_->font(), clWindowText);
    connect(edit_->document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) { TextChanged(removed, added); });
}

TRichEdit::~TRichEdit() = default;

QByteArray TRichEdit::Text() const {
    // The raw text keeps no-break spaces, which toPlainText would turn into ordinary ones.
    const QString raw = edit_->document()->toRawText();
    QByteArray out;
    // One byte a character and one more for each break; blockCount is one above the number of
    // breaks.
    out.reserve(raw.size() + edit_->document()->blockCount());
    for (QChar c : raw) {
        if (c == kParagraphSeparator) {
            out += "\r\n";
        } else {
            // A character without a byte in the code page becomes '?', still one byte, so the
            // text's length agrees with TextLength.
            const int b = CodePage::ToByte(c);
            out += static_cast<char>(b < 0 ? '?' : b);
        }
    }
    return out;
}

int TRichEdit::TextLength() const {
    // For "ab", a break and "cd", characterCount is 6 and blockCount 2, which gives 5 + 1 = 6, the
    // length of "ab\r\ncd".
    const QTextDocument* doc = edit_->document();
    // characterCount counts one trailing paragraph separator; each break counts two here.
    return doc->characterCount() - 1 + (doc->blockCount() - 1);
}

void TRichEdit::SetText(const QByteArray& text) {
    QString plain;
    plain.reserve(text.size());
    // CR LF, a lone CR and a lone LF each become one break, so CR CR LF makes two. Text then gives
    // every one of them back as CR LF.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char b = text[i];
        if (b == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            plain += u'\n';
        } else if (b == '\n') {
            plain += u'\n';
        } else {
            // Without the cast, bytes from 0x80 up would be negative where char is signed.
            plain += CodePage::ToChar(static_cast<unsigned char>(b));
        }
    }
    // While this guard lives, TextChanged returns early, so replacing the whole text from code
    // does not run OnChange. The old value comes back on every way out.
    const QScopedValueRollback<bool> replacing(replacingText_, true);
    edit_->setPlainText(plain);  // also empties the undo history
}

void TRichEdit::Clear() {
    const QScopedValueRollback<bool> replacing(replacingText_, true);
    edit_->setPlainText(QString());
}

void TRichEdit::TextChanged(int removed, int added) {
    if (replacingText_ || (removed == 0 && added == 0) || !OnChange) return;
    OnChange();
}

// Qt counts a break as one character and this class as two, so a position grows by the number of
// breaks ahead of it, which is its block's number. In "ab\r\ncd" the 'c' is at editor position 3
// in block 1, hence at 4 here.
int TRichEdit::FromEditorPosition(int editorPosition) const {
    const QTextBlock block = edit_->document()->findBlock(editorPosition);
    return editorPosition + (block.isValid() ? block.blockNumber() : 0);
}

// The inverse of FromEditorPosition: a binary search finds the last block that starts at or before
// the position. Positions out of range end up at the nearest end of the text.
int TRichEdit::ToEditorPosition(int position) const {
    const QTextDocument* doc = edit_->document();
    // The block b starts at editor position p(b) and at position p(b) + b here.
    int lo = 0;
    int hi = doc->blockCount() - 1;
    while (lo < hi) {
        // Rounded up, so that lo = mid always moves forward; rounded down, the loop would never
        // end once hi is lo + 1.
        const int mid = (lo + hi + 1) / 2;
        const QTextBlock b = doc->findBlockByNumber(mid);
        if (b.position() + mid <= position) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    const QTextBlock block = doc->findBlockByNumber(lo);
    // block.length() counts the separator, so length - 1 is the block's end. Position 3 in
    // "ab\r\ncd", between CR and LF, is clamped to 2, just before the break.
    const int inBlock = std::clamp(position - (block.position() + lo), 0, block.length() - 1);
    return block.position() + inBlock;
}

int TRichEdit::SelStart() const { return FromEditorPosition(edit_->textCursor().selectionStart()); }

int TRichEdit::SelLength() const {
    const QTextCursor c = edit_->textCursor();
    // Both ends are converted before subtracting, so each break within the selection counts as
    // two.
    return FromEditorPosition(c.selectionEnd()) - FromEditorPosition(c.selectionStart());
}

void TRichEdit::SetSelStart(int position) {
    QTextCursor c = edit_->textCursor();
    c.setPosition(ToEditorPosition(std::max(position, 0)));
    edit_->setTextCursor(c);
}

void TRichEdit::SetSelLength(int length) {
    const int start = SelStart();
    QTextCursor c = edit_->textCursor();
    // The first call drops the old selection and sets the anchor at its start; the second moves
    // only the caret, which ends up at the selection's end.
    c.setPosition(ToEditorPosition(start));
    c.setPosition(ToEditorPosition(start + std::max(length, 0)), QTextCursor::KeepAnchor);
    edit_->setTextCursor(c);
    edit_->ensureCursorVisible();
}

void TRichEdit::CutToClipboard() { edit_->cut(); }
void TRichEdit::CopyToClipboard() { edit_->copy(); }
// Qt's paste calls insertFromMimeData, so the clipboard's text goes through Admitted.
void TRichEdit::PasteFromClipboard() { edit_->paste(); }
void TRichEdit::SelectAll() { edit_->selectAll(); }
void TRichEdit::Undo() { edit_->undo(); }
bool TRichEdit::CanUndo() const { return edit_->document()->isUndoAvailable(); }

// Takes and returns editor positions, not the public ones; callers convert. Matches lie wholly
// within [from, to), in rising order and without overlap. An empty text finds nothing.
std::vector<int> TRichEdit::Occurrences(const QString& text, int from, int to, TSearchTypes options,
                                        bool firstOnly) const {
    std::vector<int> found;
    const QString needle = WithBlockBreaks(text);
    if (needle.isEmpty() || to - from < needle.size()) return found;
    // The range with one character more on either side, for the whole-word test; the ends of
    // the text count as boundaries.
    const QTextDocument* doc = edit_->document();
    const int last = doc->characterCount() - 1;
    const int lead = from > 0 ? 1 : 0;
    // Everything below indexes into hay, whose index 0 is editor position first. With from 10 and
    // to 20 in a longer text, first is 9, stop 21, the search starts at index 1 and a match must
    // end by index 11.
    const int first = from - lead;
    const int stop = std::min(to + 1, last);
    // A cursor copies a range at about a quarter of the speed at which the document copies
    // all of itself: for a range that is most of the text, the whole text is the cheaper copy.
    QString copy;
    QStringView hay;
    if (qint64(stop - first) * 4 > last) {
        copy = doc->toRawText();
        // hay only points into copy, so copy has to outlive it and stay unchanged.
        hay = QStringView(copy).mid(first, stop - first);
    } else {
        QTextCursor range(edit_->document());
        range.setPosition(first);
        range.setPosition(stop, QTextCursor::KeepAnchor);
        copy = range.selectedText();
        hay = copy;
    }
    const qsizetype end = to - first;
    const Qt::CaseSensitivity cs =
        (options & stMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype at = hay.indexOf(needle, lead, cs);
    while (at >= 0 && at + needle.size() <= end) {
        const qsizetype after = at + needle.size();
        // Index 0 can match only when from is 0, and hay ends at a match's end only at the end of
        // the text, so both tests stand for real text boundaries.
        const bool whole =
            !(options & stWholeWord) || ((at == 0 || !IsWordCharacter(hay[at - 1])) &&
                                         (after == hay.size() || !IsWordCharacter(hay[after])));
        if (!whole) {
            // A rejected match moves the search on by one character only, as an overlapping one
            // may still be a whole word. An accepted match is skipped whole: "aa" in "aaaa" is
            // found at 0 and 2.
            at = hay.indexOf(needle, at + 1, cs);
            continue;
        }
        found.push_back(static_cast<int>(first + at));
        if (firstOnly) break;
        at = hay.indexOf(needle, after, cs);
    }
    return found;
}

int TRichEdit::FindText(const QString& text, int start, int length, TSearchTypes options) const {
    if (length <= 0) return -1;
    // Added in 64 bits, since start plus a very large length could overflow an int, then cut to
    // the text's end.
    const qint64 end = std::min<qint64>(qint64(std::max(start, 0)) + length, TextLength());
    const int from = ToEditorPosition(std::max(start, 0));
    const int to = ToEditorPosition(static_cast<int>(end));
    const std::vector<int> found = Occurrences(text, from, to, options, true);
    return found.empty() ? -1 : FromEditorPosition(found.front());
}

void TRichEdit::SetSelText(const QString& text) {
    QTextCursor c = edit_->textCursor();
    // insertText replaces the selection, or inserts at the caret when there is none, and leaves
    // the cursor behind the new text.
    c.insertText(Admitted(text));
    edit_->setTextCursor(c);
    edit_->ensureCursorVisible();
}

int TRichEdit::ReplaceAll(const QString& text, const QString& replacement, TSearchTypes options) {
    // Searches the whole text, whatever is selected; last leaves out the document's final
    // separator.
    const int last = edit_->document()->characterCount() - 1;
    const std::vector<int> found = Occurrences(text, 0, last, options, false);
    if (found.empty()) return 0;
    // Measured in the widget's form, where a CR LF in the search text is one character, to match
    // the positions found.
    const int length = static_cast<int>(WithBlockBreaks(text).size());
    const QString inserted = Admitted(replacement);
    QTextCursor c(edit_->document());
    c.beginEditBlock();  // one change for Undo
    // From the end backwards, so the positions found ahead stay where they were.
    for (auto at = found.rbegin(); at != found.rend(); ++at) {
        c.setPosition(*at);
        c.setPosition(*at + length, QTextCursor::KeepAnchor);
        c.insertText(inserted);
    }
    c.endEditBlock();
    return static_cast<int>(found.size());
}

// Any mode other than NoWrap counts as wrapping.
bool TRichEdit::WordWrap() const { return edit_->lineWrapMode() != QPlainTextEdit::NoWrap; }

void TRichEdit::SetWordWrap(bool wrap) {
    edit_->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

QWidget* TRichEdit::EditingWidget() const { return edit_; }
