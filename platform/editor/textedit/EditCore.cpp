#include "platform/editor/textedit/EditCore.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <new>
#include <vector>

#include "platform/TextRules.h"
#include "platform/editor/textedit/ByteSearch.h"

namespace textedit {

namespace {

// Up to this many characters on either side are enough to find a cluster's end.
constexpr int kClusterWindow = 32;

}  // namespace

void EditCore::SetText(const QByteArray& text, LinePoints lines) {
    buffer_.SetText(text, std::move(lines));
    history_.Clear();
    anchor_ = caret_ = 0;
}

void EditCore::SetText(std::shared_ptr<const PagedText> text, LinePoints lines) {
    buffer_.SetText(std::move(text), std::move(lines));
    history_.Clear();
    anchor_ = caret_ = 0;
}

QByteArray EditCore::SelectedBytes() const {
    return buffer_.Read(SelectionStart(), SelectionEnd() - SelectionStart());
}

void EditCore::SetSelection(qsizetype anchor, qsizetype caret) {
    auto settle = [this](qsizetype pos) {
        pos = std::clamp<qsizetype>(pos, 0, buffer_.Size());
        if (pos > 0 && pos < buffer_.Size() && buffer_.At(pos) == '\n' &&
            buffer_.At(pos - 1) == '\r')
            --pos;
        return buffer_.CharStartAt(pos);
    };
    anchor_ = settle(anchor);
    caret_ = settle(caret);
    history_.Break();
}

bool EditCore::Replace(qsizetype from, qsizetype to, const QByteArray& bytes,
                       EditHistory::Kind kind, const QByteArray* removed) {
    if (from >= to && bytes.isEmpty()) return false;  // nothing changes
    Apply(from, to - from, bytes, Source::Edit, kind, removed);
    return true;
}

bool EditCore::ReplaceUnrecorded(qsizetype from, qsizetype to, const QByteArray& bytes) {
    if (from >= to && bytes.isEmpty()) return false;
    Apply(from, to - from, bytes, Source::Unrecorded);
    return true;
}

qsizetype EditCore::ReplaceAll(const QByteArray& pattern, const QByteArray& replacement,
                               bool matchCase, bool wholeWord) {
    const qsizetype size = buffer_.Size();
    std::vector<ByteMatch> found;
    QByteArray span;
    qsizetype from = 0;
    qsizetype to = 0;
    try {
        const BytePattern prepared(pattern, matchCase, buffer_.Utf8());
        // A match may be longer or shorter than the pattern (folded UTF-8): each one's own end.
        qsizetype taken = 0;
        FindMatches(prepared, 0, size, wholeWord, [&](const ByteMatch& m) {
            found.push_back(m);
            taken += m.end - m.start;
            return true;
        });
        if (found.empty()) return 0;
        // One change from the first occurrence to the end of the last.
        from = found.front().start;
        to = found.back().end;
        const QByteArray insert = TextBuffer::NormalizeBreaks(replacement);
        // What the result needs, checked before any of it is taken: a text past the buffer's
        // capacity is refused as the buffer would refuse it.
        const auto hits = static_cast<qsizetype>(found.size());
        if (insert.size() > 0 && hits > (buffer_.Capacity() - size + taken) / insert.size())
            TextTooLarge();
        span.reserve(to - from - taken + hits * insert.size());
        qsizetype at = from;
        for (const ByteMatch& hit : found) {
            span += buffer_.Read(at, hit.start - at);
            span += insert;
            at = hit.end;
        }
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    const qsizetype anchor = anchor_;
    const qsizetype caret = caret_;
    SetSelection(from, to);  // undo brings back the span as the selection
    try {
        Apply(from, to - from, span, Source::Edit);
    } catch (...) {
        anchor_ = anchor;
        caret_ = caret;
        throw;
    }
    return static_cast<qsizetype>(found.size());
}

bool EditCore::Undo() {
    if (!history_.CanUndo()) return false;
    const Edit e = history_.NextUndo();
    Apply(e.pos, e.inserted.size(), e.removed, Source::Undo);
    return true;
}

bool EditCore::Redo() {
    if (!history_.CanRedo()) return false;
    const Edit e = history_.NextRedo();
    Apply(e.pos, e.removed.size(), e.inserted, Source::Redo);
    return true;
}

void EditCore::Apply(qsizetype pos, qsizetype length, const QByteArray& inserted, Source source,
                     EditHistory::Kind kind, const QByteArray* known) {
    // What needs memory first: running out of it leaves the text, the history and the
    // selection exactly as they were. The buffer's change is all or nothing too, and what
    // comes after it cannot fail.
    Edit edit;
    try {
        // An undo or redo finds the bytes it replaces in the history: reading them again
        // would copy the whole span.
        // A caller that holds them gives them too (shared, not copied), and a large stretch of
        // the loaded text is shared with it.
        Q_ASSERT(!known || known->size() == length);
        const QByteArray removed = source == Source::Undo   ? history_.NextUndo().inserted
                                   : source == Source::Redo ? history_.NextRedo().removed
                                   : known                  ? *known
                                                            : buffer_.ReadShared(pos, length);
        edit = Edit{pos, removed, inserted, anchor_, caret_};
        if (source == Source::Edit) history_.PrepareRecord(edit, kind);
        if (source == Source::Undo || source == Source::Redo) history_.PrepareMove();
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    buffer_.Replace(pos, length, inserted);
    const QByteArray removed = edit.removed;
    anchor_ = caret_ = pos + inserted.size();
    switch (source) {
        case Source::Edit:
            history_.CommitRecord(std::move(edit), kind);
            break;
        case Source::Unrecorded:
            history_.Clear();
            break;
        case Source::Undo:
            anchor_ = history_.NextUndo().anchorBefore;
            caret_ = history_.NextUndo().caretBefore;
            history_.Undone();
            break;
        case Source::Redo:
            history_.Redone();
            break;
    }
    if (OnChanged) OnChanged(pos, removed, inserted);
}

qsizetype EditCore::Find(const QByteArray& pattern, qsizetype from, qsizetype to, bool matchCase,
                         bool wholeWord, qsizetype* end) const {
    const ByteMatch match =
        FindMatch(BytePattern(pattern, matchCase, buffer_.Utf8()), from, to, wholeWord);
    if (end) *end = match.end;
    return match.start;
}

ByteMatch EditCore::FindMatch(const BytePattern& pattern, qsizetype from, qsizetype to,
                              bool wholeWord) const {
    return FindMatches(pattern, from, to, wholeWord, {});
}

ByteMatch EditCore::FindMatches(const BytePattern& pattern, qsizetype from, qsizetype to,
                                bool wholeWord, const SpanSearch::More& more) const {
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, buffer_.Size());
    if (pattern.Empty() || to - from < pattern.MinLength()) return {};
    SpanSearch::Accept accept;
    if (wholeWord) {
        accept = [this](qsizetype start, qsizetype end) { return IsWholeWord(start, end); };
    }
    // Piece by piece: joining them would copy the whole text after every edit.
    SpanSearch search(pattern, from, std::move(accept), more);
    buffer_.ForEachSpan(from, to - from, [&search](const char* data, qsizetype size) {
        return search.Feed(data, size);
    });
    return search.Finish();
}

bool EditCore::IsWholeWord(qsizetype start, qsizetype end) const {
    if (start > 0 && buffer_.IsWordAt(buffer_.CharStartBefore(start))) return false;
    return end >= buffer_.Size() || !buffer_.IsWordAt(end);
}

qsizetype EditCore::NextChar(qsizetype pos) const {
    if (pos >= buffer_.Size()) return pos;
    if (buffer_.At(pos) == '\r') return pos + 1 < buffer_.Size() ? pos + 2 : pos + 1;
    if (!buffer_.Utf8()) return pos + 1;
    // The characters ahead within the line, and where each starts.
    QString text;
    std::vector<qsizetype> starts;
    qsizetype at = pos;
    for (int i = 0; i < kClusterWindow && at < buffer_.Size() && buffer_.At(at) != '\r'; ++i) {
        int length = 1;
        const char32_t c = buffer_.CharAt(at, &length);
        for (qsizetype u = 0, n = QChar::requiresSurrogates(c) ? 2 : 1; u < n; ++u)
            starts.push_back(at);
        text += QString::fromUcs4(&c, 1);
        at += length;
    }
    starts.push_back(at);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype next = finder.toNextBoundary();
    return next > 0 ? starts[static_cast<size_t>(next)] : buffer_.CharStartBefore(at);
}

qsizetype EditCore::PrevChar(qsizetype pos) const {
    if (pos <= 0) return 0;
    if (pos >= 2 && buffer_.At(pos - 1) == '\n' && buffer_.At(pos - 2) == '\r') return pos - 2;
    if (!buffer_.Utf8()) return pos - 1;
    // The characters behind within the line, and where each starts.
    std::vector<qsizetype> charStarts;
    qsizetype at = pos;
    for (int i = 0; i < kClusterWindow && at > 0 && buffer_.At(at - 1) != '\n'; ++i) {
        at = buffer_.CharStartBefore(at);
        charStarts.push_back(at);
    }
    std::reverse(charStarts.begin(), charStarts.end());
    QString text;
    std::vector<qsizetype> starts;
    for (const qsizetype start : charStarts) {
        const char32_t c = buffer_.CharAt(start);
        for (qsizetype u = 0, n = QChar::requiresSurrogates(c) ? 2 : 1; u < n; ++u)
            starts.push_back(start);
        text += QString::fromUcs4(&c, 1);
    }
    starts.push_back(pos);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype previous = finder.toPreviousBoundary();
    return previous >= 0 ? starts[static_cast<size_t>(previous)] : buffer_.CharStartBefore(pos);
}

qsizetype EditCore::PrevCodePoint(qsizetype pos) const {
    if (pos >= 2 && buffer_.At(pos - 1) == '\n' && buffer_.At(pos - 2) == '\r') return pos - 2;
    return buffer_.CharStartBefore(pos);
}

qsizetype EditCore::NextWord(qsizetype pos) const {
    // Past the rest of this word, then past what separates it from the next.
    const qsizetype n = buffer_.Size();
    while (pos < n && buffer_.IsWordAt(pos)) pos += buffer_.CharLength(pos);
    while (pos < n && !buffer_.IsWordAt(pos)) pos = NextChar(pos);
    return pos;
}

qsizetype EditCore::PrevWord(qsizetype pos) const {
    while (pos > 0 && !buffer_.IsWordAt(buffer_.CharStartBefore(pos))) pos = PrevChar(pos);
    while (pos > 0 && buffer_.IsWordAt(buffer_.CharStartBefore(pos)))
        pos = buffer_.CharStartBefore(pos);
    return pos;
}

std::pair<qsizetype, qsizetype> EditCore::WordAt(qsizetype pos) const {
    qsizetype start = pos;
    qsizetype end = pos;
    const qsizetype limit = buffer_.LineEnd(buffer_.LineOfPosition(pos));
    while (start > 0 && buffer_.IsWordAt(buffer_.CharStartBefore(start)))
        start = buffer_.CharStartBefore(start);
    while (end < limit && buffer_.IsWordAt(end)) end += buffer_.CharLength(end);
    if (start == end && end < limit) end = NextChar(end);  // not in a word: the character itself
    return {start, end};
}

qsizetype EditCore::WordEnd(qsizetype pos) const {
    while (pos < buffer_.Size() && buffer_.IsWordAt(pos)) pos += buffer_.CharLength(pos);
    return pos;
}

}  // namespace textedit
