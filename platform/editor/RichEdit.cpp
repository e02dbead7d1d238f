// The editor control over the editing widget of platform/editor/textedit. The widget holds
// the text as code-page bytes with CR LF breaks, so its byte offsets are this control's
// positions. The menu claims its shortcut keys before the widget sees them.
#include "platform/editor/RichEdit.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/CodePage.h"
#include "platform/PagedTextLoader.h"
#include "platform/TextRules.h"
#include "platform/editor/textedit/TextView.h"
#include "platform/files/FileNames.h"

class TRichEdit::Widget : public textedit::TextView {
  public:
    explicit Widget(QWidget* parent) : textedit::TextView(parent) {}
};

TRichEdit::TRichEdit(QWidget* parent) : QWidget(parent), edit_(new Widget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    setFocusProxy(edit_);
    edit_->installEventFilter(this);
    // Drops arrive at the widget's viewport: files are claimed there before the widget would
    // take their names as text.
    edit_->viewport()->installEventFilter(this);
    font_ = TFont::FromQFont(edit_->font(), clWindowText);
    edit_->OnEdit = [this](qsizetype pos, qsizetype removed, const QByteArray& inserted) {
        if (OnEdit) OnEdit(pos, removed, inserted);
    };
    edit_->OnChange = [this] {
        if (OnChange) OnChange();
    };
}

// The loader's thread is stopped before the widget goes.
TRichEdit::~TRichEdit() { StopLoading(); }

QByteArray TRichEdit::Text() const {
    FinishLoading();
    return edit_->Buffer().Text();
}

SharedText TRichEdit::TextShared() const {
    FinishLoading();
    return edit_->Buffer().Shared();
}

const PagedText* TRichEdit::Paged() const { return edit_->Buffer().Paged(); }

void TRichEdit::ForEachSpan(const std::function<bool(const char* data, qsizetype size)>& f) const {
    FinishLoading();
    const textedit::TextBuffer& buffer = edit_->Buffer();
    buffer.ForEachSpan(0, buffer.Size(), f);
}

qsizetype TRichEdit::TextLength() const {
    FinishLoading();
    return edit_->Buffer().Size();
}

void TRichEdit::SetText(const QByteArray& text) {
    StopLoading();
    edit_->SetText(text);
}

void TRichEdit::SetText(const QByteArray& text, LinePoints lines) {
    StopLoading();
    edit_->SetText(text, std::move(lines));
}

void TRichEdit::StopLoading() {
    if (!loader_) return;
    loader_.reset();
    loading_.reset();
    // Nothing is being read any more: whoever shows the progress takes it down.
    if (OnLoadProgress) OnLoadProgress(0, 0);
}

void TRichEdit::FinishLoading() const {
    if (!loader_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The parts taken a few times a second meanwhile, so that the progress shown moves on.
    // Taking them lets the loader go once the last has been taken.
    while (loader_ && !loader_->WaitForEnd(std::chrono::milliseconds(250))) TakeLoadedParts();
    if (loader_) TakeLoadedParts();
    QApplication::restoreOverrideCursor();
}

void TRichEdit::TakeLoadedParts() const {
    // Cleared first: a part made from here on asks again.
    partsPosted_ = false;
    if (!loader_) return;
    bool failed = false;
    for (const PagedText::Part& part : loader_->TakeParts()) {
        loading_->Extend(part);
        edit_->AppendPaged(part);
        failed = failed || part.failed;
    }
    const qint64 total = loading_->FileBytes();
    const qint64 done = loader_->Done() ? total : loading_->FileBytesIndexed();
    if (loader_->Done()) {
        loader_.reset();
        loading_.reset();
    }
    if (OnLoadProgress) OnLoadProgress(done, total);
    if (failed) SayReadFailed();
}

void TRichEdit::SayReadFailed() const {
    if (readFailedSaid_) return;
    readFailedSaid_ = true;
    if (OnReadFailed) OnReadFailed();
}

void TRichEdit::SetText(std::shared_ptr<PagedText> text, LinePoints lines) {
    // The read that finds the file shorter may come in the middle of painting, or on the
    // journal's thread: the report waits for the event loop. By then the text may have been
    // replaced, and what the old file lost is no news of the new one.
    QPointer<TRichEdit> self(this);
    const PagedText* source = text.get();
    text->SetOnLoss([self, source](PagedText::Loss loss) {
        QMetaObject::invokeMethod(
            qApp,
            [self, source, loss] {
                if (!self || self->Paged() != source) return;
                if (loss == PagedText::Loss::Unreadable)
                    self->SayReadFailed();
                else if (self->OnSourceShortened)
                    self->OnSourceShortened();
            },
            Qt::QueuedConnection);
    });
    StopLoading();
    readFailedSaid_ = false;
    const bool complete = text->Complete();
    if (!complete) loading_ = text;
    edit_->SetText(std::move(text), std::move(lines));
    if (complete) return;
    loader_ = std::make_unique<PagedTextLoader>(loading_, [this] {
        // One call waiting at a time: it takes every part made until it runs.
        if (!partsPosted_.exchange(true))
            QMetaObject::invokeMethod(
                this, [this] { TakeLoadedParts(); }, Qt::QueuedConnection);
    });
}

void TRichEdit::Clear() { SetText(QByteArray()); }

void TRichEdit::SetEncoding(TextEncoding::Encoding encoding) {
    encoding_ = encoding;
    edit_->SetEncoding(encoding);
}

qsizetype TRichEdit::TextLengthOf(const QString& text) const {
    return TextRules::FromOutside(text, encoding_).size();
}

qsizetype TRichEdit::Clamped(qsizetype position) const {
    // Within what has been read so far of a file still coming in: no position given out lies
    // beyond it.
    return std::clamp<qsizetype>(position, 0, edit_->Buffer().Size());
}

qsizetype TRichEdit::SelStart() const { return edit_->SelectionStart(); }

qsizetype TRichEdit::SelLength() const { return edit_->SelectionEnd() - edit_->SelectionStart(); }

void TRichEdit::SetSelStart(qsizetype position) {
    const qsizetype p = Clamped(position);
    edit_->SetSelection(p, p);
}

void TRichEdit::SetSelLength(qsizetype length) {
    const qsizetype start = SelStart();
    const qsizetype size = edit_->Buffer().Size();
    edit_->SetSelection(start, start + std::clamp<qsizetype>(length, 0, size - start));
    edit_->EnsureCaretVisible();
}

void TRichEdit::CutToClipboard() { edit_->Cut(); }
void TRichEdit::CopyToClipboard() { edit_->Copy(); }
void TRichEdit::PasteFromClipboard() { edit_->Paste(); }
void TRichEdit::SelectAll() {
    FinishLoading();
    edit_->SelectAll();
}
void TRichEdit::Undo() { edit_->Undo(); }
bool TRichEdit::CanUndo() const { return edit_->CanUndo(); }

namespace {

// A text to search for as bytes of the encoding, its breaks CR LF. False when the encoding
// lacks one of its characters: then it occurs nowhere in the editor.
bool SearchBytes(QString text, TextEncoding::Encoding encoding, QByteArray& bytes) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    if (encoding != TextEncoding::Encoding::Windows1252) {
        // A lone surrogate, which is no character, is nowhere in the text.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                return false;
        }
        bytes = TextRules::FromOutside(text, encoding);
        return !bytes.isEmpty();
    }
    bytes.clear();
    bytes.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\n') {
            bytes += "\r\n";
            continue;
        }
        const int b = CodePage::ToByte(c);
        if (b < 0) return false;
        bytes += static_cast<char>(b);
    }
    return !bytes.isEmpty();
}

}  // namespace

qsizetype TRichEdit::FindText(const QString& text, qsizetype start, qsizetype length,
                              TSearchTypes options, qsizetype* foundLength) const {
    if (foundLength) *foundLength = 0;
    QByteArray pattern;
    if (length <= 0 || !SearchBytes(text, encoding_, pattern)) return -1;
    const qsizetype from = std::max<qsizetype>(start, 0);
    const bool matchCase = (options & stMatchCase) != 0;
    const bool wholeWord = (options & stWholeWord) != 0;
    qsizetype matchEnd = -1;
    qsizetype found = -1;
    // A match in what has come in of a file still being gone through needs no wait for the
    // rest, when it is the first there can be: far enough from the end that no match starting
    // before it can reach past the end, nor can the end decide whether it is a whole word.
    const qsizetype loaded = edit_->Buffer().Size();
    const bool pastLoaded = Loading() && length > loaded - from;
    if (pastLoaded) {
        // A match takes at most four bytes for each byte of the find text (folded UTF-8).
        const qsizetype margin = 4 * pattern.size() + 8;
        found = edit_->Find(pattern, from, loaded - 8, matchCase, wholeWord, &matchEnd);
        if (found > loaded - margin) found = -1;
    }
    if (found < 0) {
        const qsizetype size = pastLoaded ? TextLength() : loaded;
        // Clipped before adding, so that a length reaching past the end cannot overflow.
        const qsizetype end = from + std::min(length, std::max<qsizetype>(0, size - from));
        found = edit_->Find(pattern, from, end, matchCase, wholeWord, &matchEnd);
    }
    if (found >= 0 && foundLength) *foundLength = matchEnd - found;
    return found;
}

void TRichEdit::SetSelText(const QString& text) { edit_->InsertFromOutside(text); }

qsizetype TRichEdit::ReplaceAll(const QString& text, const QString& replacement,
                                TSearchTypes options) {
    QByteArray pattern;
    if (!SearchBytes(text, encoding_, pattern)) return 0;
    FinishLoading();
    return edit_->ReplaceAll(pattern, TextRules::FromOutside(replacement, encoding_),
                             (options & stMatchCase) != 0, (options & stWholeWord) != 0);
}

bool TRichEdit::WordWrap() const { return edit_->WordWrap(); }

void TRichEdit::SetWordWrap(bool wrap) { edit_->SetWordWrap(wrap); }

void TRichEdit::SetFocus() {
    if (QWidget* w = window()) w->activateWindow();
    edit_->setFocus(Qt::OtherFocusReason);
}

void TRichEdit::SetFont(const TFont& font) {
    font_ = font;
    edit_->setFont(font.ToQFont());
    ApplyColors();
}

void TRichEdit::SetColor(TColor color) {
    color_ = color;
    ApplyColors();
}

void TRichEdit::ApplyColors() {
    QPalette p = edit_->palette();
    p.setColor(QPalette::Base, ColorToQColor(color_));
    p.setColor(QPalette::Text, ColorToQColor(font_.Color));
    edit_->setPalette(p);
}

QAction* TRichEdit::MenuItemOfKey(const QKeyEvent& key) const {
    if (!menuBar_) return nullptr;
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    const QKeySequence pressed(QKeyCombination(mods, static_cast<Qt::Key>(key.key())));
    for (QAction* top : menuBar_->actions()) {
        QMenu* menu = top->menu();
        if (!menu) continue;
        for (QAction* item : menu->actions()) {
            if (!item->shortcut().isEmpty() && item->shortcut() == pressed) return item;
        }
    }
    return nullptr;
}

QStringList TRichEdit::DroppedFiles(const QEvent& event) const {
    if (!OnDropFiles) return {};
    const auto& drop = static_cast<const QDropEvent&>(event);
    QStringList files;
    if (!drop.mimeData()->hasUrls()) return files;
    for (const QUrl& url : drop.mimeData()->urls()) {
        if (url.isLocalFile()) files << LocalFileOfUrl(url);
    }
    return files;
}

bool TRichEdit::ReachesTheEnd(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    return mods == Qt::ControlModifier && (key.key() == Qt::Key_End || key.key() == Qt::Key_A);
}

bool TRichEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_->viewport()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
            const QStringList files = DroppedFiles(*event);
            if (files.isEmpty()) return QWidget::eventFilter(watched, event);
            static_cast<QDropEvent*>(event)->acceptProposedAction();
            if (type == QEvent::Drop) OnDropFiles(files);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched != edit_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the menu's combinations, so they come here as key presses and the editor's
        // own bindings (undo, paste ...) never run for them.
        if (MenuItemOfKey(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        if (TakeKeyPress(*static_cast<QKeyEvent*>(event))) return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TRichEdit::TakeKeyPress(const QKeyEvent& key) {
    if (QAction* item = MenuItemOfKey(key)) {
        auto* menu = qobject_cast<QMenu*>(item->parent());
        const bool menuEnabled = !menu || menu->isEnabled();
        if (item->isEnabled() && menuEnabled) item->trigger();
        return true;
    }
    if (ReachesTheEnd(key)) FinishLoading();
    if (OnKeyDown) OnKeyDown(key.key(), key.modifiers());
    return false;
}
