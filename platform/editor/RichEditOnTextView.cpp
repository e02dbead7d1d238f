// TRichEdit over the editing widget of platform/editor/textedit. The widget holds the text as
// code-page bytes with CR LF breaks, so its byte offsets are this control's positions.
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/CodePage.h"
#include "platform/editor/RichEdit.h"
#include "platform/editor/textedit/TextView.h"

// Puts the control's public calls onto one child widget, which holds the text, the selection and
// the undo state. Strings to find or replace with are first turned into the bytes the widget
// stores: SearchBytes refuses a character the code page lacks, while Admitted substitutes it.
// Positions set by callers are clamped to the text before they reach the widget, and its wider
// offsets are narrowed to int on the way out. A range is selected in two steps, SetSelStart and
// then SetSelLength, because the second measures from wherever the selection now starts.
class TRichEdit::Widget : public textedit::TextView {
  public:
    explicit Widget(QWidget* parent) : textedit::TextView(parent) {}
};

TRichEdit::TRichEdit(QWidget* parent) : QWidget(parent), edit_(new Widget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    setFocusProxy(edit_);
    // Lets eventFilter see the widget's keys before the widget does, which the menu's claim on
    // shortcuts and OnKeyDown both rely on.
    edit_->installEventFilter(this);
    font_ = TFont::FromQFont(edit_->font(), clWindowText);
    // The handler is looked up at each change, so it may be set or replaced after construction;
    // calling an unset std::function would throw.
    edit_->OnChange = [this] {
        if (OnChange) OnChange();
    };
}

TRichEdit::~TRichEdit() = default;

QByteArray TRichEdit::Text() const { return edit_->Buffer().Text(); }

int TRichEdit::TextLength() const { return static_cast<int>(edit_->Buffer().Size()); }

void TRichEdit::SetText(const QByteArray& text) { edit_->SetText(text); }

void TRichEdit::Clear() { edit_->SetText(QByteArray()); }

void TRichEdit::SetEncoding(TextEncoding::Encoding encoding) { encoding_ = encoding; }

int TRichEdit::FromEditorPosition(int editorPosition) const { return editorPosition; }

int TRichEdit::ToEditorPosition(int position) const {
    // In a text of 120 bytes, -5 gives 0 and 500 gives 120.
    return std::clamp(position, 0, TextLength());
}

int TRichEdit::SelStart() const { return static_cast<int>(edit_->SelectionStart()); }

int TRichEdit::SelLength() const {
    return static_cast<int>(edit_->SelectionEnd() - edit_->SelectionStart());
}

void TRichEdit::SetSelStart(int position) {
    const int p = ToEditorPosition(position);
    edit_->SetSelection(p, p);
}

void TRichEdit::SetSelLength(int length) {
    const int start = SelStart();
    // A negative length selects nothing. With 120 bytes and a start of 100, a length of 50 selects
    // 100 to 120.
    edit_->SetSelection(start, ToEditorPosition(start + std::max(length, 0)));
    edit_->EnsureCaretVisible();
}

void TRichEdit::CutToClipboard() { edit_->Cut(); }
void TRichEdit::CopyToClipboard() { edit_->Copy(); }
void TRichEdit::PasteFromClipboard() { edit_->Paste(); }
void TRichEdit::SelectAll() { edit_->SelectAll(); }
void TRichEdit::Undo() { edit_->Undo(); }
bool TRichEdit::CanUndo() const { return edit_->CanUndo(); }

namespace {

// A text to search for as bytes of the code page, its breaks CR LF. False when the code page
// lacks one of its characters: then it occurs nowhere in the editor.
bool SearchBytes(QString text, QByteArray& bytes) {
    // Pairs are folded before lone CRs; the other way round, one CR LF would become two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    bytes.clear();
    bytes.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\n') {
            bytes += "\r\n";
            continue;
        }
        const int b = CodePage::ToByte(c);
        // The bytes gathered so far stay behind, so callers must not use them after false.
        if (b < 0) return false;
        bytes += static_cast<char>(b);
    }
    // An empty pattern is refused too: FindText then gives -1 and ReplaceAll 0.
    return !bytes.isEmpty();
}

// Text entering like a paste: what the code page lacks becomes '?', breaks become CR LF.
QByteArray Admitted(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QByteArray bytes = CodePage::Encode(CodePage::Admit(text));
    // Only bare LFs remain here, so no break gains a second CR.
    bytes.replace("\n", "\r\n");
    return bytes;
}

}  // namespace

int TRichEdit::FindText(const QString& text, int start, int length, TSearchTypes options) const {
    QByteArray pattern;
    if (length <= 0 || !SearchBytes(text, pattern)) return -1;
    const qint64 from = std::max(start, 0);
    // Added in 64 bits, so a start of 10 with the largest int as length ends at the text's end
    // instead of overflowing.
    const qint64 end = std::min<qint64>(from + length, TextLength());
    return static_cast<int>(edit_->Find(pattern, from, end, (options & stMatchCase) != 0,
                                        (options & stWholeWord) != 0));
}

void TRichEdit::SetSelText(const QString& text) { edit_->InsertFromOutside(text); }

int TRichEdit::ReplaceAll(const QString& text, const QString& replacement, TSearchTypes options) {
    QByteArray pattern;
    if (!SearchBytes(text, pattern)) return 0;
    return static_cast<int>(edit_->ReplaceAll(pattern, Admitted(replacement),
                                              (options & stMatchCase) != 0,
                                              (options & stWholeWord) != 0));
}

bool TRichEdit::WordWrap() const { return edit_->WordWrap(); }

void TRichEdit::SetWordWrap(bool wrap) { edit_->SetWordWrap(wrap); }

// Gives the shared focus, font, colour and key handling its way to the widget.
QWidget* TRichEdit::EditingWidget() const { return edit_; }
