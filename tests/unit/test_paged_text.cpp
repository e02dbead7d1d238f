// The text of a file too large to hold, read a page at a time: the same bytes, line starts and
// edits as the text read whole, and a file shortened under it read as NUL and reported.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <atomic>
#include <limits>

#include "document/TextFile.h"
#include "platform/LineBreaks.h"
#include "platform/PagedText.h"
#include "platform/PagedTextLoader.h"
#include "platform/TextEncoding.h"
#include "platform/editor/textedit/KeptText.h"
#include "platform/editor/textedit/TextBuffer.h"
#include "tests/support/BrokenReads.h"
#include "tests/support/TestMain.h"

namespace {

constexpr qsizetype kPage = PagedText::kPage;

// Lines of the given break up to about `size` bytes, numbered so that a line moved shows.
QByteArray Lines(qsizetype size, const char* lineBreak) {
    QByteArray text;
    text.reserve(size + 64);
    for (int i = 0; text.size() < size; ++i) {
        text += "line " + QByteArray::number(i) + " of a file read in pages" + lineBreak;
    }
    return text;
}

QByteArray RandomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    // Breaks and NULs often, so that every kind of break lies across page ends.
    const std::array<char, 7> some = {'\r', '\n', '\0', 'a', char(0xC3), char(0xA9), ' '};
    for (char& c : bytes) c = some[random.bounded(int(some.size()))];
    return bytes;
}

// Where each line of a text whose breaks are all CR LF starts.
std::vector<qsizetype> LineStartsOf(const QByteArray& text) {
    std::vector<qsizetype> starts{0};
    for (qsizetype i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1))
        starts.push_back(i + 1);
    return starts;
}

// Every byte of the text, gone through as the editor's spans go through it.
QByteArray ReadBySpans(const PagedText& text) {
    QByteArray out;
    for (qsizetype pos = 0; pos < text.Size();) {
        const PagedText::Stretch s = text.Span(pos);
        out.append(s.data, s.size);
        pos += s.size;
    }
    return out;
}

// Goes through the rest of the file in parts of `part` bytes, joining each to the text and, when
// given, to the buffer over it.
void ReadToTheEnd(PagedText& text, qint64 part = PagedTextLoader::kPartBytes,
                  textedit::TextBuffer* buffer = nullptr) {
    while (!text.Complete()) {
        const PagedText::Part more = text.IndexMore(part);
        text.Extend(more);
        if (buffer) buffer->AppendPaged(more);
    }
}

// The buffer holds the text, line for line.
void CompareBuffers(const textedit::TextBuffer& buffer, const QByteArray& expected) {
    QCOMPARE(buffer.Size(), expected.size());
    QVERIFY(buffer.Read(0, buffer.Size()) == expected);
    const std::vector<qsizetype> starts = LineStartsOf(expected);
    QCOMPARE(buffer.LineCount(), qsizetype(starts.size()));
    for (size_t line = 0; line < starts.size(); line += 1 + line % 13)
        QCOMPARE(buffer.LineStart(qsizetype(line)), starts[line]);
    QCOMPARE(buffer.LineStart(qsizetype(starts.size()) - 1), starts.back());
    QCOMPARE(buffer.LineOfPosition(expected.size()), qsizetype(starts.size()) - 1);
}

class PagedTextTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString Write(const QByteArray& bytes) {
        const QString path = dir_.filePath(QStringLiteral("file.txt"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }

    static std::shared_ptr<PagedText> Open(const QString& path, qint64 from,
                                           PagedText::Index& index,
                                           PagedText::Form form = PagedText::Form::Bytes,
                                           qint64 first = std::numeric_limits<qint64>::max()) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        qint64 to = QFileInfo(path).size();
        if (form != PagedText::Form::Bytes) to -= (to - from) % 2;
        return PagedText::Open(fd, from, to, form, index, first);
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Where a save in place keeps the old content, and the pages their own copy.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("cache"))));
    }

    void pagesReadAsTheWholeText_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("form");
        using Form = PagedText::Form;
        const auto bytes = static_cast<int>(Form::Bytes);
        // More pages than are kept, so that pages are let go and read again.
        QTest::newRow("LF lines") << Lines(20 * kPage, "\n") << bytes;
        QTest::newRow("CR LF lines") << Lines(3 * kPage, "\r\n") << bytes;
        QTest::newRow("lone CRs") << Lines(3 * kPage, "\r") << bytes;
        QTest::newRow("a CR LF across a page's end")
            << QByteArray(kPage - 1, 'a') + "\r\n" + QByteArray(100, 'b') + "\n"
            << bytes;
        QTest::newRow("a lone CR at a page's end")
            << QByteArray(kPage - 1, 'a') + "\r" + QByteArray(100, 'b') << bytes;
        QTest::newRow("a line longer than two pages")
            << QByteArray(2 * kPage + 17, 'x') + Lines(kPage, "\n") << bytes;
        QTest::newRow("breaks, NULs and high bytes at random")
            << RandomBytes(5 * kPage, 7) << bytes;
        QTest::newRow("after a UTF-8 mark") << "\xEF\xBB\xBF" + Lines(2 * kPage, "\n") << bytes;
        QTest::newRow("one byte") << QByteArray("\n") << bytes;
        QTest::newRow("empty") << QByteArray() << bytes;
        // UTF-16: lines of every kind of character, and units at random, lone surrogates and
        // pairs across pages' ends included, in both byte orders, of odd length too.
        const QString lines = QString::fromUtf8(Lines(3 * kPage / 2, "\r\n")) +
                              QStringLiteral("caf\u00e9 \u20ac \U0001F600\r\n").repeated(40000);
        for (const Form form : {Form::Utf16Le, Form::Utf16Be}) {
            const bool be = form == Form::Utf16Be;
            const QByteArray mark = be ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
            const auto units = [be](const QString& text) {
                QByteArray out;
                for (const QChar c : text) {
                    const char16_t u = c.unicode();
                    const char hi = static_cast<char>(u >> 8);
                    const char lo = static_cast<char>(u & 0xFF);
                    out += be ? QByteArray{&hi, 1} + QByteArray{&lo, 1}
                              : QByteArray{&lo, 1} + QByteArray{&hi, 1};
                }
                return out;
            };
            QString random;
            QRandomGenerator generator(be ? 3 : 4);
            const std::array<char16_t, 8> some = {u'\r',  u'\n',  u'a',   0xE9,
                                                  0xD83D, 0xDE00, 0xDC00, 0x4E2D};
            for (int i = 0; i < 3 * kPage / 2; ++i)
                random += QChar(some[static_cast<size_t>(generator.bounded(int(some.size())))]);
            // One line of pairs longer than a page, so that a page ends inside one unless cut
            // around it.
            const QString pairs = u'a' + QStringLiteral("\U0001F600").repeated(int(kPage / 3));
            const char* order = be ? " (big endian)" : " (little endian)";
            QTest::newRow(qPrintable(QStringLiteral("UTF-16 lines") + order))
                << mark + units(lines) << static_cast<int>(form);
            QTest::newRow(qPrintable(QStringLiteral("UTF-16 units at random") + order))
                << mark + units(random) << static_cast<int>(form);
            QTest::newRow(qPrintable(QStringLiteral("UTF-16 pairs on one line, odd") + order))
                << mark + units(pairs) + "\x41" << static_cast<int>(form);
        }
    }

    void pagesReadAsTheWholeText() {
        QFETCH(QByteArray, file);
        QFETCH(int, form);
        using TextEncoding::Encoding;
        const auto pagedForm = static_cast<PagedText::Form>(form);
        TextEncoding::FileEncoding encoding;
        qint64 from = 0;
        if (pagedForm == PagedText::Form::Bytes) {
            encoding = {Encoding::Utf8, file.startsWith("\xEF\xBB\xBF"), {}};
            from = encoding.byteOrderMark ? 3 : 0;
        } else {
            encoding = {
                pagedForm == PagedText::Form::Utf16Be ? Encoding::Utf16Be : Encoding::Utf16Le,
                true,
                {}};
            from = 2;
        }
        const QString path = Write(file);
        QVERIFY(!path.isEmpty());
        PagedText::Index index;
        const std::shared_ptr<PagedText> text = Open(path, from, index, pagedForm);
        QVERIFY(text);
        const QByteArray content = TextEncoding::DecodeToBuffer(file, encoding);
        const QByteArray expected = NormalizeLineBreaks(content);
        QCOMPARE(text->Size(), expected.size());
        QVERIFY(ReadBySpans(*text) == expected);
        QByteArray copied(expected.size(), Qt::Uninitialized);
        text->CopyTo(0, copied.size(), copied.data());
        QVERIFY(copied == expected);
        QCOMPARE(index.lines.lines, qsizetype(LineStartsOf(expected).size()));
        // The points of the text read whole, at the pages' wider spacing.
        std::vector<LinePoint> points;
        for (const LinePoint& p :
             textedit::LineIndex::PointsOf(LineStartsOf(expected), expected.size()))
            if (p.pos % PagedText::kPointSpacing == 0) points.push_back(p);
        QVERIFY(index.lines.points == points);
        const LineBreakCounts counts = CountLineBreaks(content);
        QCOMPARE(index.counts.crLf, counts.crLf);
        QCOMPARE(index.counts.lf, counts.lf);
        QCOMPARE(index.counts.cr, counts.cr);
        // Bytes here and there, far apart, as scrolling and searching take them.
        QRandomGenerator random(11);
        for (int i = 0; i < 2000 && !expected.isEmpty(); ++i) {
            const qsizetype pos = random.bounded(expected.size());
            if (text->At(pos) != expected[pos]) QFAIL(qPrintable(QString::number(pos)));
        }
        QVERIFY(!text->Shortened());

        // Opened with its first page or two and the rest joined a part at a time, parts of a
        // page and a half: the same text and lines.
        PagedText::Index start;
        const std::shared_ptr<PagedText> inParts = Open(path, from, start, pagedForm, kPage);
        QVERIFY(inParts);
        textedit::TextBuffer buffer;
        buffer.SetText(inParts, std::move(start.lines));
        ReadToTheEnd(*inParts, 3 * kPage / 2, &buffer);
        QVERIFY(ReadBySpans(*inParts) == expected);
        CompareBuffers(buffer, expected);
    }

    // The buffer over the pages and the buffer over the whole text take the same edits, at
    // pages' ends and across them, to the same text and lines.
    void editsMatchTheWholeText() {
        const QByteArray file = Lines(6 * kPage, "\n");
        const QString path = Write(file);
        PagedText::Index index;
        std::shared_ptr<PagedText> text = Open(path, 0, index);
        QVERIFY(text);
        textedit::TextBuffer paged;
        paged.SetText(text, std::move(index.lines));
        textedit::TextBuffer whole;
        whole.SetText(file);
        QCOMPARE(paged.Size(), whole.Size());
        QRandomGenerator random(5);
        const std::array<QByteArray, 4> insertions = {"x", "two\r\nlines",
                                                      QByteArray(3 * kPage / 2, 'y'), ""};
        for (int step = 0; step < 300; ++step) {
            qsizetype pos = random.bounded(whole.Size() + 1);
            if (step % 3 == 0) pos = std::min(whole.Size(), (pos / kPage) * kPage);  // a page end
            qsizetype length = step % 5 == 0 ? random.bounded(2 * kPage) : random.bounded(40);
            length = std::min(length, whole.Size() - pos);
            // Never inside a CR LF, as the editor never edits there.
            if (pos > 0 && whole.At(pos - 1) == '\r') --pos;
            if (pos + length < whole.Size() && whole.At(pos + length) == '\n') ++length;
            const QByteArray& bytes = insertions[static_cast<size_t>(step % 4)];
            paged.Replace(pos, length, bytes);
            whole.Replace(pos, length, bytes);
        }
        QVERIFY(paged.Read(0, paged.Size()) == whole.Read(0, whole.Size()));
        QVERIFY(paged.Shared().Joined() == whole.Shared().Joined());
        QCOMPARE(paged.LineCount(), whole.LineCount());
        for (qsizetype line = 0; line < whole.LineCount(); line += 97)
            QCOMPARE(paged.LineStart(line), whole.LineStart(line));
        QCOMPARE(paged.LineStart(whole.LineCount() - 1), whole.LineStart(whole.LineCount() - 1));
    }

    // Edits while the rest of the file joins the text's end, part after part: the file's text
    // goes on after what the edits made of the start, as it would after a load done at once.
    void editsWhileTheFileJoinsMatchTheWholeText() {
        const QByteArray file = Lines(12 * kPage, "\r\n");
        const QString path = Write(file);
        PagedText::Index index;
        std::shared_ptr<PagedText> text = Open(path, 0, index, PagedText::Form::Bytes, kPage);
        QVERIFY(text && !text->Complete());
        textedit::TextBuffer paged;
        paged.SetText(text, std::move(index.lines));
        textedit::TextBuffer whole;
        whole.SetText(file.left(text->Size()));
        QRandomGenerator random(9);
        const std::array<QByteArray, 4> insertions = {"x", "two\r\nlines",
                                                      QByteArray(kPage / 2, 'y'), ""};
        for (int step = 0; step < 400; ++step) {
            if (step % 25 == 0 && !text->Complete()) {
                const qsizetype end = text->Size();
                const PagedText::Part part = text->IndexMore(kPage);
                text->Extend(part);
                paged.AppendPaged(part);
                whole.Replace(whole.Size(), 0, file.mid(end, text->Size() - end));
            }
            qsizetype pos = random.bounded(whole.Size() + 1);
            // At the text's end often: where the file's next part joins.
            if (step % 4 == 0) pos = whole.Size();
            qsizetype length = std::min<qsizetype>(random.bounded(60), whole.Size() - pos);
            if (pos > 0 && whole.At(pos - 1) == '\r') --pos;
            if (pos + length < whole.Size() && whole.At(pos + length) == '\n') ++length;
            const QByteArray& bytes = insertions[static_cast<size_t>(step % 4)];
            paged.Replace(pos, length, bytes);
            whole.Replace(pos, length, bytes);
            if (step % 50 == 0) CompareBuffers(paged, whole.Read(0, whole.Size()));
        }
        QVERIFY(text->Complete());
        CompareBuffers(paged, whole.Read(0, whole.Size()));
        QVERIFY(paged.Shared().Joined() == whole.Shared().Joined());
    }

    // The loader goes through the file on its thread while the text is read on this one;
    // waiting for its end gives every part; stopped half-way it ends at once.
    void loaderGivesEveryPartInOrder() {
        const QByteArray file = Lines(40 * kPage, "\n");
        const QByteArray expected = NormalizeLineBreaks(file);
        const QString path = Write(file);
        for (const bool wait : {false, true}) {
            PagedText::Index index;
            std::shared_ptr<PagedText> text = Open(path, 0, index, PagedText::Form::Bytes, kPage);
            QVERIFY(text);
            textedit::TextBuffer buffer;
            buffer.SetText(text, std::move(index.lines));
            std::atomic<int> told{0};
            PagedTextLoader loader(text, [&told] { ++told; });
            if (wait) QVERIFY(loader.WaitForEnd(std::chrono::seconds(60)));
            QRandomGenerator random(13);
            while (!loader.Done()) {
                for (const PagedText::Part& part : loader.TakeParts()) {
                    text->Extend(part);
                    buffer.AppendPaged(part);
                }
                // Reading the text meanwhile, pages of its start and of its end.
                if (buffer.Size() > 0) {
                    const qsizetype pos = random.bounded(buffer.Size());
                    QCOMPARE(buffer.At(pos), expected[pos]);
                }
            }
            QVERIFY(text->Complete());
            QVERIFY(told.load() > 0);
            QCOMPARE(text->FileBytesIndexed(), text->FileBytes());
            CompareBuffers(buffer, expected);
        }
        PagedText::Index index;
        std::shared_ptr<PagedText> text = Open(path, 0, index, PagedText::Form::Bytes, kPage);
        QVERIFY(text);
        { PagedTextLoader stopped(text, nullptr); }
        QVERIFY(!text->Complete());
    }

    // A save in place over the very file the pages are read from (a file with a second link):
    // the pages are copied aside first, so the save reads the old text and not what it has
    // just written over it, and so does every read after it. So does an earlier reading of
    // the same file that a copy for the clipboard still holds, the file since opened again.
    void saveInPlaceOverItsOwnFile() {
        const QByteArray file = Lines(20 * kPage, "\n");
        const QString path = Write(file);
        const QString link = dir_.filePath(QStringLiteral("link.txt"));
        QFile::remove(link);
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()) ==
                0);
        textedit::KeptText copied;
        {
            PagedText::Index earlier;
            std::shared_ptr<PagedText> before = Open(path, 0, earlier);
            QVERIFY(before);
            copied.AddPaged(before, 0, before->Size());
        }
        PagedText::Index index;
        std::shared_ptr<PagedText> text = Open(path, 0, index);
        QVERIFY(text);
        textedit::TextBuffer buffer;
        buffer.SetText(text, std::move(index.lines));
        // More than a save gathers before it writes: the old text it needs lies behind what
        // it has written by then.
        const QByteArray inserted(3 * kPage, 'Z');
        buffer.Replace(0, 0, inserted);
        const TextSpans spans = [&buffer](const TextSpanVisitor& visit) {
            buffer.ForEachSpan(0, buffer.Size(), visit);
        };
        SaveDocumentFile(path, spans, LineBreak::Lf);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll() == inserted + file);
        QCOMPARE(QFileInfo(link).size(), inserted.size() + file.size());  // the same file
        QVERIFY(buffer.Read(0, buffer.Size()) == inserted + NormalizeLineBreaks(file));
        QVERIFY(!text->Shortened());
        QVERIFY(copied.Bytes() == NormalizeLineBreaks(file));
    }

    // A document too large to read whole under a limit on the address space is read in
    // pages, and saved unedited it is its file again, byte for byte: its encoding, mark, odd
    // last byte and style of break told as for a file read whole.
    void documentReadInPagesSavesItsOwnBytes_data() {
        QTest::addColumn<QByteArray>("file");
        const qsizetype size = 65 * kPage;  // more than the editor reads whole under the limit
        QTest::newRow("UTF-8, LF") << Lines(size, "\n");
        QTest::newRow("UTF-8 with its mark, CR LF") << "\xEF\xBB\xBF" + Lines(size, "\r\n");
        QTest::newRow("Windows-1252, CR") << Lines(size, " \xE9t\xE9\r");
        QByteArray utf16("\xFF\xFE");
        for (const char c : Lines(size / 2, "\r\n")) utf16 += QByteArray{&c, 1} + '\0';
        QTest::newRow("UTF-16 of odd length") << utf16 + "\x7F";
    }

    void documentReadInPagesSavesItsOwnBytes() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("no limit on the address space leaves room for the address sanitizer");
#endif
        QFETCH(QByteArray, file);
        const QString path = Write(file);
        const QString copy = dir_.filePath(QStringLiteral("copy.txt"));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            const rlimit limit{rlim_t(512) << 20, rlim_t(512) << 20};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
            try {
                DocumentText document = LoadDocumentFile(path);
                if (!document.paged || !document.text.isEmpty()) ::_exit(3);
                PagedText& text = *document.paged;
                ReadToTheEnd(text);
                const TextSpans spans = [&text](const TextSpanVisitor& visit) {
                    for (qsizetype pos = 0; pos < text.Size();) {
                        const PagedText::Stretch s = text.Span(pos);
                        if (!visit(s.data, s.size)) return;
                        pos += s.size;
                    }
                };
                SaveDocumentFile(copy, spans, document.lineBreak, document.encoding);
            } catch (...) {
                ::_exit(4);
            }
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QFile saved(copy);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll() == file);
    }

    // Another program cuts the file short, or the file can no longer be read: what is not
    // there reads as NUL, what was read before stays, the text keeps its size, and the loss is
    // said once, as what it is.
    void lostBytesReadAsNulAndAreReported_data() {
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("cut short by another program") << false;
        QTest::newRow("read error") << true;
    }
    void lostBytesReadAsNulAndAreReported() {
        QFETCH(bool, unreadable);
        const QByteArray file = Lines(20 * kPage, "\r\n");
        const QString path = Write(file);
        PagedText::Index index;
        const std::shared_ptr<PagedText> text = Open(path, 0, index);
        QVERIFY(text);
        std::vector<PagedText::Loss> reports;
        text->SetOnLoss([&reports](PagedText::Loss loss) { reports.push_back(loss); });
        QCOMPARE(text->At(10), file[10]);  // the first page, kept
        const qsizetype cut = 3 * kPage / 2;
        if (unreadable)
            QVERIFY(BreakReadsOf(path) > 0);
        else
            QVERIFY(::truncate(QFile::encodeName(path).constData(), cut) == 0);
        const QByteArray read = ReadBySpans(*text);
        QCOMPARE(read.size(), file.size());
        QCOMPARE(text->Shortened(), !unreadable);
        QVERIFY(text->Lost());
        const std::vector<PagedText::Loss> once{unreadable ? PagedText::Loss::Unreadable
                                                           : PagedText::Loss::Shortened};
        QVERIFY(reports == once);
        // The first page, read before, stays; so does what the shortened file still holds.
        const qsizetype kept = unreadable ? kPage / 2 : cut;
        QVERIFY(read.left(kept) == file.left(kept));
        QVERIFY(read.mid(2 * kPage) == QByteArray(file.size() - 2 * kPage, '\0'));
        ReadBySpans(*text);
        QVERIFY(reports == once);
    }
};

}  // namespace

QUILLET_TEST_MAIN(PagedTextTest)
#include "test_paged_text.moc"
