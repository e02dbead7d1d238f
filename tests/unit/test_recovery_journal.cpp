// The recovery journal: its records replayed (whole, cut off, damaged, compacted), the writer's
// file on disk (mode, lock, compaction, removal), and the main window bringing the text back
// at start, also when the document's file changed or is gone; a journal on the file a text is
// read from in pages, replayed onto that file and refused when the file is no longer the same.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "forms/main/Stringslib.h"
#include "platform/PagedText.h"
#include "platform/SharedText.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/files/FileNames.h"
#include "recovery/BaseFile.h"
#include "recovery/JournalFolder.h"
#include "recovery/JournalFormat.h"
#include "recovery/JournalWriter.h"
#include "tests/support/EditorTyping.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

using recovery::DocumentInfo;
using recovery::TextEdit;
using Edits = std::vector<TextEdit>;
Q_DECLARE_METATYPE(Edits)

namespace {

// A document of a file, its title and caption the file's name, in UTF-8 with LF breaks.
DocumentInfo Document(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return {path, name, name, {}, LineBreak::Lf};
}

QByteArray Journal(const QByteArray& snapshot, const QList<QByteArray>& records) {
    QByteArray out = recovery::JournalHeader();
    out += recovery::DocumentRecord(Document(QStringLiteral("/tmp/a.txt")));
    out += recovery::SnapshotRecord(snapshot);
    for (const QByteArray& r : records) out += r;
    return out;
}

QByteArray Edit(qsizetype at, qsizetype removed, const QByteArray& inserted) {
    return recovery::EditRecord(at, removed, inserted);
}

// A journal as the editor wrote it before documents carried their encoding and breaks: the
// document record ends after the caption. Snapshot "one\r\ntwo", then "!" inserted at 3.
const QByteArray kOldJournal = QByteArray(
    "\x51\x55\x49\x4c\x4c\x45\x54\x4a\x31\x0a\x4d\x32\x00\x00\x00\x00\x00\x00\x00\x0c\x00\x00"
    "\x00\x00\x00\x00\x00\x2f\x74\x6d\x70\x2f\x6f\x6c\x64\x2e\x74\x78\x74\x07\x00\x00\x00\x00"
    "\x00\x00\x00\x6f\x6c\x64\x2e\x74\x78\x74\x07\x00\x00\x00\x00\x00\x00\x00\x6f\x6c\x64\x2e"
    "\x74\x78\x74\x50\x2f\x95\xc2\x53\x08\x00\x00\x00\x00\x00\x00\x00\x6f\x6e\x65\x0d\x0a\x74"
    "\x77\x6f\xfa\x05\x0b\x5e\x45\x11\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x21\x10\x95\x9f\x26",
    124);

// A file's bytes for a text written with \n breaks, in an encoding and break style, made here
// by Qt's own conversions rather than the editor's.
QByteArray FileBytes(const QString& text, TextEncoding::Encoding encoding, bool mark,
                     const char* lineBreak) {
    const QString t = QString(text).replace(u'\n', QString::fromLatin1(lineBreak));
    switch (encoding) {
        case TextEncoding::Encoding::Utf8:
            return (mark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + t.toUtf8();
        case TextEncoding::Encoding::Windows1252:
            return t.toLatin1();  // the text keeps to Latin-1's share of the code page
        case TextEncoding::Encoding::Utf16Le:
        case TextEncoding::Encoding::Utf16Be: {
            const bool le = encoding == TextEncoding::Encoding::Utf16Le;
            QByteArray out = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
            for (const QChar c : t) {
                const auto u = c.unicode();
                const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
                out += le ? lo : hi;
                out += le ? hi : lo;
            }
            return out;
        }
    }
    return {};
}

// Numbered lines with LF breaks, about `size` bytes: the text read from them, with CR LF
// breaks, is longer than the file, so its positions are not the file's.
QByteArray NumberedLines(qsizetype size) {
    QByteArray out;
    out.reserve(size + 64);
    for (int i = 0; out.size() < size; ++i) out += "line " + QByteArray::number(i) + " of many\n";
    return out;
}

// The file's text read in pages, as one range of it.
SharedText PagedTextOf(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    PagedText::Index index;
    SharedText text;
    text.paged = PagedText::Open(fd, 0, QFileInfo(path).size(), PagedText::Form::Bytes, index);
    if (text.paged) text.ranges.push_back({SharedText::kPaged, 0, text.paged->Size()});
    return text;
}

// The text with the edits applied in order, plainly.
QByteArray Edited(QByteArray text, const Edits& edits) {
    for (const TextEdit& e : edits) text.replace(e.position, e.removed, e.inserted);
    return text;
}

QString BaseGone(const QString& title, const QString& path, const QString& kept) {
    return QStringLiteral("Quillet did not close normally, and the unsaved changes to ") + title +
           QStringLiteral(
               " were kept, but the text they were made to is no longer there: the "
               "file\n") +
           path +
           QStringLiteral(
               "\nhas been changed or removed since. The changes were not applied; "
               "they have been kept as\n") +
           kept;
}

QString Question(const QString& title) {
    return QStringLiteral("Quillet did not close normally, and the unsaved text of ") + title +
           QStringLiteral(" was kept.\nBring it back?");
}

constexpr unsigned kQuestionStyle = MB_YESNO | MB_ICONQUESTION;

int ModeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

QStringList JournalsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.journal*")}, QDir::Files | QDir::Hidden);
}

}  // namespace

class RecoveryJournalTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString Folder() const { return recovery::JournalFolder(); }
    QString Path(const QString& name) const { return dir_->filePath(name); }

    // What a copy that was killed leaves: the journal of `form` as it is on disk now, under a
    // name that no running writer holds.
    void LeaveJournalOf(TMainForm& form) {
        form.Journal().Flush();
        const QString live = form.Journal().Path();
        QVERIFY(!live.isEmpty());
        QVERIFY(QFile::copy(live, Folder() + QStringLiteral("/left.journal")));
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QDir(Folder()).removeRecursively();
        // The document's state outlives a window, as it does in the program.
        DocPath.clear();
        DocModified = 0;
    }

    void replay_data() {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<bool>("replays");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("edits");
        const QByteArray whole = Journal("ab\r\ncd", {Edit(2, 0, "X"), Edit(0, 1, "yz")});
        QTest::newRow("snapshot only") << Journal("hello", {}) << true << QByteArray("hello") << 0;
        QTest::newRow("inserts and removals") << whole << true << QByteArray("yzbX\r\ncd") << 2;
        QTest::newRow("a break inserted and removed")
            << Journal("ab", {Edit(1, 0, "\r\n"), Edit(0, 1, ""), Edit(0, 2, "")}) << true
            << QByteArray("b") << 3;
        QTest::newRow("last record cut off")
            << whole.left(whole.size() - 3) << true << QByteArray("abX\r\ncd") << 1;
        QByteArray damaged = whole;
        damaged[damaged.size() - 20] = 'Q';
        QTest::newRow("last record damaged") << damaged << true << QByteArray("abX\r\ncd") << 1;
        QTest::newRow("edit past the end")
            << Journal("abc", {Edit(1, 1, "B"), Edit(3, 1, "x"), Edit(0, 0, "z")}) << true
            << QByteArray("aBc") << 1;
        QTest::newRow("edit splitting a break")
            << Journal("a\r\nb", {Edit(2, 0, "x")}) << true << QByteArray("a\r\nb") << 0;
        QTest::newRow("compacted: the later snapshot wins")
            << Journal("old",
                       {Edit(0, 3, "new"), recovery::SnapshotRecord("fresh"), Edit(5, 0, "!")})
            << true << QByteArray("fresh!") << 1;
        QTest::newRow("every byte kept")
            << Journal(QByteArray("\0\x81\xff", 3), {Edit(1, 0, QByteArray("\0\r\n", 3))}) << true
            << QByteArray("\0\0\r\n\x81\xff", 6) << 1;
        QTest::newRow("no snapshot")
            << (recovery::JournalHeader() + Edit(0, 0, "x")) << false << QByteArray() << 0;
        QTest::newRow("snapshot cut off")
            << Journal("hello", {}).chopped(1) << false << QByteArray() << 0;
        QTest::newRow("not a journal") << QByteArray("hello world") << false << QByteArray() << 0;
        QTest::newRow("empty") << QByteArray() << false << QByteArray() << 0;
    }

    void replay() {
        QFETCH(QByteArray, journal);
        QFETCH(bool, replays);
        QFETCH(QByteArray, text);
        QFETCH(int, edits);
        const std::optional<recovery::Replayed> r = recovery::ReplayJournal(journal);
        QCOMPARE(r.has_value(), replays);
        if (!r) return;
        QCOMPARE(r->text, text);
        QCOMPARE(r->edits, edits);
        QCOMPARE(r->info.title, QStringLiteral("a.txt"));
        QVERIFY(r->validBytes <= journal.size());
    }

    // A journal from before documents carried their encoding and breaks still replays, as
    // UTF-8 without a mark and LF, what the editor then saved every recovered text as.
    void oldJournalReplays() {
        const std::optional<recovery::Replayed> r = recovery::ReplayJournal(kOldJournal);
        QVERIFY(r);
        QCOMPARE(r->text, QByteArray("one!\r\ntwo"));
        QCOMPARE(r->edits, 1);
        const DocumentInfo expected{QStringLiteral("/tmp/old.txt"),
                                    QStringLiteral("old.txt"),
                                    QStringLiteral("old.txt"),
                                    {},
                                    LineBreak::Lf};
        QCOMPARE(r->info, expected);
    }

    // The document's encoding and breaks come back as they were written, and a record whose
    // encoding the editor does not know ends the journal there.
    void documentRecordKeepsFileForm_data() {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<int>("lineBreak");
        QTest::addColumn<QByteArray>("oddByte");
        QTest::addColumn<QByteArray>("path");  // the file name's bytes
        using E = TextEncoding::Encoding;
        QTest::newRow("UTF-8 with mark, CR")
            << int(E::Utf8) << true << int(LineBreak::Cr) << QByteArray() << QByteArray("/d/a");
        QTest::newRow("1252, CR LF") << int(E::Windows1252) << false << int(LineBreak::CrLf)
                                     << QByteArray() << QByteArray("/d/\xC3\xA9.txt");
        // A name that is not UTF-8 keeps its bytes, so recovered text saves to that very file.
        QTest::newRow("UTF-16 BE, odd byte, LF, stray byte in the name")
            << int(E::Utf16Be) << false << int(LineBreak::Lf) << QByteArray("\x7f")
            << QByteArray("/d/caf\xE9.txt");
    }

    void documentRecordKeepsFileForm() {
        QFETCH(int, encoding);
        QFETCH(bool, mark);
        QFETCH(int, lineBreak);
        QFETCH(QByteArray, oddByte);
        QFETCH(QByteArray, path);
        const DocumentInfo info{DecodeFileName(path),
                                DecodeFileName(path.mid(3)),
                                QStringLiteral("cap"),
                                {static_cast<TextEncoding::Encoding>(encoding), mark, oddByte},
                                static_cast<LineBreak>(lineBreak)};
        QByteArray journal = recovery::JournalHeader() + recovery::DocumentRecord(info) +
                             recovery::SnapshotRecord("text");
        const std::optional<recovery::Replayed> r = recovery::ReplayJournal(journal);
        QVERIFY(r);
        QCOMPARE(r->info, info);
        QCOMPARE(EncodeFileName(r->info.path), path);
        QCOMPARE(r->text, QByteArray("text"));
    }

    // A snapshot record's check is the CRC-32 of zlib and PNG over its kind and text, however
    // the text is handed over; the values are zlib's.
    void snapshotCheck_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<uint>("crc");
        QTest::newRow("63 bytes") << 63 << 0xea7febacu;
        QTest::newRow("64 bytes") << 64 << 0xcf5f8002u;
        QTest::newRow("1000 bytes") << 1000 << 0xd7078ee4u;
        QTest::newRow("100003 bytes") << 100003 << 0xf2e7c4f4u;
        QTest::newRow("3000017 bytes") << 3000017 << 0x5c9b7ae8u;
    }

    void snapshotCheck() {
        QFETCH(int, size);
        QFETCH(uint, crc);
        QByteArray text(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        const auto tailOf = [](const QByteArray& tail) {
            uint32_t v = 0;
            for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(tail[i]);
            return v;
        };
        QCOMPARE(tailOf(recovery::SnapshotRecord(text).right(4)), crc);
        // In uneven parts, starting at varied alignments.
        recovery::SnapshotParts parts(text.size());
        for (qsizetype at = 0, n = 1; at < text.size(); at += n, n = n * 3 + 1) {
            n = std::min(n, text.size() - at);
            parts.Add(text.constData() + at, n);
        }
        QCOMPARE(tailOf(parts.Tail()), crc);
    }

    // A snapshot in many ranges, large and small, of several arrays, goes to disk whole.
    void snapshotFromRanges() {
        const QByteArray big = QByteArray("0123456789abcdef\r\n").repeated(200'000);
        const QByteArray small = "small\r\n";
        SharedText text;
        text.arrays = {big, small};
        text.ranges = {{0, 18, 3'000'000}, {1, 0, 7}, {0, 0, 5}, {1, 2, 3}, {0, 100, 2'000'000}};
        for (int i = 0; i < 5000; ++i) text.ranges.push_back({i % 2, i % 3, 4});
        recovery::JournalWriter writer(Folder(), std::chrono::milliseconds(5));
        writer.Begin(text, {});
        writer.Edit(0, 0, "!");
        writer.Flush();
        const std::optional<recovery::Replayed> r = recovery::ReplayJournal(BytesOf(writer.Path()));
        QVERIFY(r);
        QCOMPARE(r->text.size(), text.Size() + 1);
        QCOMPARE(r->text, "!" + text.Joined());
        QCOMPARE(r->edits, 1);
        writer.Discard();
    }

    // A journal for another text that cannot be started leaves none: the journal of the text
    // before is gone, and the new text's edits never join it.
    void failedBeginLeavesNoOldJournal() {
        const QString folder = Folder();
        recovery::JournalWriter writer(folder, std::chrono::milliseconds(5));
        writer.Begin(QByteArray("first text\r\n"), Document(QStringLiteral("/a")));
        writer.Edit(0, 0, "typed ");
        writer.Flush();
        const QString old = writer.Path();
        QVERIFY(!old.isEmpty());
        QVERIFY(QDir().mkpath(old + recovery::TempSuffix()));
        writer.Begin(QByteArray("second"), Document(QStringLiteral("/b")));
        writer.Edit(6, 0, " more");
        writer.Flush();
        QVERIFY(writer.Failed());
        QCOMPARE(writer.Path(), QString());
        QCOMPARE(JournalsIn(folder), QStringList());
        QVERIFY(QDir(old + recovery::TempSuffix()).removeRecursively());
        // The next journal tries again.
        writer.Begin(QByteArray("third"), {});
        writer.Flush();
        QVERIFY(!writer.Path().isEmpty());
        writer.Discard();
        writer.Flush();
    }

    // The writer's file: private, locked while it writes, the text of the last edit, smaller
    // after a compaction, gone after Discard.
    void writerOnDisk() {
        const QString folder = Folder();
        recovery::JournalWriter writer(folder, std::chrono::milliseconds(5));
        const DocumentInfo info = Document(Path(QStringLiteral("d.txt")));
        QByteArray text("start\r\n");
        writer.Begin(text, info);
        for (int i = 0; i < 2000; ++i) {
            const QByteArray word = QByteArray::number(i) + ' ';
            writer.Edit(text.size(), 0, word);
            text += word;
            if (i % 7 == 0) {
                writer.Edit(0, 1, "S");
                text[0] = 'S';
            }
        }
        writer.Flush();
        const QString path = writer.Path();
        QVERIFY(!path.isEmpty());
        QCOMPARE(ModeOf(path), 0600);
        QCOMPARE(ModeOf(folder), 0700);
        std::optional<recovery::Replayed> r = recovery::ReplayJournal(BytesOf(path));
        QVERIFY(r);
        QCOMPARE(r->text, text);
        QCOMPARE(r->info, info);
        // Held by this writer: no copy takes it for one left behind.
        QVERIFY(recovery::FindLeftJournals(folder).empty());

        const qint64 before = QFileInfo(path).size();
        writer.Compact(text);
        writer.Edit(text.size(), 0, "end");
        text += "end";
        writer.Flush();
        QCOMPARE(writer.Path(), path);
        QVERIFY2(QFileInfo(path).size() < before / 2,
                 qPrintable(QStringLiteral("%1 bytes before, %2 after")
                                .arg(before)
                                .arg(QFileInfo(path).size())));
        r = recovery::ReplayJournal(BytesOf(path));
        QVERIFY(r);
        QCOMPARE(r->text, text);
        QCOMPARE(r->info, info);
        QCOMPARE(r->edits, 1);

        writer.Discard();
        writer.Flush();
        QCOMPARE(JournalsIn(folder), QStringList());
    }

    // A journal that cannot be written in full leaves the one it was to replace as it was:
    // the text on disk is never older than the last whole journal.
    void failedReplacementKeepsOldJournal_data() {
        QTest::addColumn<bool>("compaction");
        QTest::newRow("a left journal taken over") << false;
        QTest::newRow("a compaction") << true;
    }

    void failedReplacementKeepsOldJournal() {
        QFETCH(bool, compaction);
        const QString folder = Folder();
        const DocumentInfo info = Document(Path(QStringLiteral("big.txt")));
        const QByteArray base = QByteArray("The quick brown fox\r\n").repeated(5000);
        recovery::JournalWriter writer(folder, std::chrono::milliseconds(5));
        QString old;
        QByteArray expected = base;
        if (compaction) {
            writer.Begin(base, info);
            writer.Edit(base.size(), 0, "typed");
            expected += "typed";
            writer.Flush();
            old = writer.Path();
        } else {
            QVERIFY(recovery::EnsureJournalFolder(folder));
            old = folder + QStringLiteral("/left") + recovery::JournalSuffix();
            WriteBytes(old, Journal(base, {Edit(base.size(), 0, "typed")}));
            expected = base + "typed";
        }
        // The new journal's file cannot be made: as if the run ended before it was whole.
        QVERIFY(QDir().mkpath(old + recovery::TempSuffix()));
        if (compaction) {
            writer.Compact(expected);
            writer.Edit(expected.size(), 0, " more");
            expected += " more";
        } else {
            writer.Begin(expected, info, old);
        }
        writer.Flush();
        QVERIFY(writer.Failed());
        const std::optional<recovery::Replayed> r = recovery::ReplayJournal(BytesOf(old));
        QVERIFY(r);
        QCOMPARE(r->text.size(), expected.size());
        QCOMPARE(r->text, expected);
        QVERIFY(QDir(old + recovery::TempSuffix()).removeRecursively());
        writer.Discard();
        writer.Flush();
    }

    // Edits beyond the bound ask for a compaction; the main window then makes one.
    void compactionIsAsked() {
        recovery::JournalWriter writer(Folder(), std::chrono::milliseconds(5));
        writer.Begin("x", {});
        QVERIFY(!writer.WantsCompaction());
        const QByteArray block(64 * 1024, 'k');
        for (int i = 0; i < 17 && !writer.WantsCompaction(); ++i) writer.Edit(0, 0, block);
        QVERIFY(writer.WantsCompaction());
        writer.Compact("x");
        QVERIFY(!writer.WantsCompaction());
        writer.Discard();
    }

    // Pastes that outgrow the journal's bound: the main window compacts it, and what it holds
    // still brings back the text exactly.
    void compactsInTheWindow() {
        ScriptedSeam seam;
        QuilletForms forms;
        TMainForm& main = *forms.main;
        QVERIFY(forms.FocusedEditor());
        const QString block = QString(300 * 1024, u'p') + QStringLiteral("\n");
        QGuiApplication::clipboard()->setText(block);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(EditorKeyTarget(main), Qt::Key_V, Qt::ControlModifier);
        TypeIntoEditor(main, QStringLiteral("end"));
        QCoreApplication::processEvents();
        main.Journal().Flush();
        const std::optional<recovery::Replayed> r =
            recovery::ReplayJournal(BytesOf(main.Journal().Path()));
        QVERIFY(r);
        QCOMPARE(r->text, main.RichEdit->Text());
        QVERIFY2(r->editBytes < 1024 * 1024, qPrintable(QString::number(r->editBytes)));
        QVERIFY(QFileInfo(main.Journal().Path()).size() < 2 * main.RichEdit->TextLength());
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        DocModified = 0;
    }

    // A journal a killed copy left is offered before anything else; Yes brings the text back
    // as a modified document with its path and title, exactly, whatever became of the file.
    void bringsBackText_data() {
        QTest::addColumn<QString>("afterwards");
        QTest::newRow("file unchanged") << QString();
        QTest::newRow("file rewritten") << QStringLiteral("rewrite");
        QTest::newRow("file deleted") << QStringLiteral("delete");
        QTest::newRow("new document") << QStringLiteral("new");
    }

    void bringsBackText() {
        QFETCH(QString, afterwards);
        const QString file = Path(QStringLiteral("notes.txt"));
        WriteBytes(file, "line one\nline two\n");
        QByteArray expected;
        QString caption;
        {
            ScriptedSeam seam;
            QuilletForms forms;
            TMainForm& main = *forms.main;
            if (afterwards != u"new") {
                seam.ExpectOpenDialog([&](TOpenDialog& d) {
                    d.FileName = file;
                    return true;
                });
                main.Open1Click();
            }
            QVERIFY(forms.FocusedEditor());
            TypeIntoEditor(main, QStringLiteral("Added "));
            QTest::keyClick(EditorKeyTarget(main), Qt::Key_End);
            QTest::keyClick(EditorKeyTarget(main), Qt::Key_Backspace);
            QTest::keyClick(EditorKeyTarget(main), Qt::Key_Return);
            TypeIntoEditor(main, QStringLiteral("z"));
            expected = main.RichEdit->Text();
            caption = main.windowTitle();
            LeaveJournalOf(main);
            QVERIFY2(seam.Done(), qPrintable(seam.Report()));
            DocModified = 0;  // the window goes without a question, as a killed one would
        }
        if (afterwards == u"rewrite") WriteBytes(file, "something else entirely");
        if (afterwards == u"delete") QVERIFY(QFile::remove(file));
        const QString title =
            afterwards == u"new" ? QStringLiteral("Noname.txt") : QStringLiteral("notes.txt");
        ScriptedSeam seam;
        seam.ExpectMessageBox(Question(title), QStringLiteral("Confirm"), kQuestionStyle, IDYES);
        QuilletForms forms;
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(forms.main->RichEdit->Text(), expected);
        QCOMPARE(DocModified, 1);
        QCOMPARE(DocTitle, title);
        QCOMPARE(DocPath, afterwards == u"new" ? QString() : file);
        QCOMPARE(forms.main->windowTitle(), caption);
        // The old journal gave way to this copy's, which holds the same text.
        QCOMPARE(JournalsIn(Folder()).size(), 1);
        QVERIFY(recovery::FindLeftJournals(Folder()).empty());
        if (afterwards != u"new") {
            // The next Save writes to the same file, with LF breaks as the file had them.
            forms.main->OnSaveClick();
            QCOMPARE(BytesOf(file), QByteArray(expected).replace("\r\n", "\n"));
            forms.main->Journal().Flush();
            QCOMPARE(JournalsIn(Folder()), QStringList());
        }
        DocModified = 0;
    }

    // A document brought back keeps its file's encoding and breaks: Save after Yes writes the
    // file in the form it had, every encoding with every break style.
    void bringsBackFileForm_data() {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QByteArray>("lineBreak");
        using E = TextEncoding::Encoding;
        const std::pair<const char*, std::pair<E, bool>> encodings[] = {
            {"UTF-8", {E::Utf8, false}},
            {"UTF-8 with mark", {E::Utf8, true}},
            {"Windows-1252", {E::Windows1252, false}},
            {"UTF-16 LE", {E::Utf16Le, true}},
            {"UTF-16 BE", {E::Utf16Be, true}}};
        const std::pair<const char*, const char*> breaks[] = {
            {"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}};
        for (const auto& [encodingName, encoding] : encodings) {
            for (const auto& [breakName, lineBreak] : breaks) {
                QTest::addRow("%s, %s", encodingName, breakName)
                    << int(encoding.first) << encoding.second << QByteArray(lineBreak);
            }
        }
    }

    void bringsBackFileForm() {
        QFETCH(int, encoding);
        QFETCH(bool, mark);
        QFETCH(QByteArray, lineBreak);
        const auto e = static_cast<TextEncoding::Encoding>(encoding);
        const QString file = Path(QStringLiteral("form.txt"));
        const QString text = QStringLiteral("Caf\u00e9 one\nline two\n");
        WriteBytes(file, FileBytes(text, e, mark, lineBreak.constData()));
        {
            ScriptedSeam seam;
            QuilletForms forms;
            TMainForm& main = *forms.main;
            main.LoadDocument(file);
            QVERIFY(forms.FocusedEditor());
            QTest::keyClick(EditorKeyTarget(main), Qt::Key_End, Qt::ControlModifier);
            TypeIntoEditor(main, QStringLiteral("at the end"));
            QTest::keyClick(EditorKeyTarget(main), Qt::Key_Return);
            LeaveJournalOf(main);
            QVERIFY2(seam.Done(), qPrintable(seam.Report()));
            DocModified = 0;  // the window goes without a question, as a killed one would
        }
        // What a new run starts with, so nothing of the old document's form is left over.
        DocEncoding = {};
        DocLineBreak = LineBreak::Lf;
        ScriptedSeam seam;
        seam.ExpectMessageBox(Question(QStringLiteral("form.txt")), QStringLiteral("Confirm"),
                              kQuestionStyle, IDYES);
        QuilletForms forms;
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(DocModified, 1);
        forms.main->OnSaveClick();
        QCOMPARE(BytesOf(file),
                 FileBytes(text + QStringLiteral("at the end\n"), e, mark, lineBreak.constData()));
        forms.main->Journal().Flush();
        QCOMPARE(JournalsIn(Folder()), QStringList());
        DocModified = 0;
    }

    // A journal on a file, as the writer keeps it: the file's record and the edits alone, no
    // copy of the text, and the edits replayed onto the file's text read in pages give the
    // text they made, wherever they fall; the first one that does not fit ends them.
    void fileJournalReplays_data() {
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<int>("fitting");  // how many of them fit
        const QByteArray text =
            QByteArray(NumberedLines(5 * PagedText::kPage / 2)).replace("\n", "\r\n");
        const qsizetype n = text.size();
        const qsizetype middle = text.indexOf('\n', n / 2) + 1;  // a line's start
        const qsizetype beforePage = text.lastIndexOf('\n', PagedText::kPage - 100) + 1;
        const qsizetype afterPages = text.indexOf('\n', 2 * PagedText::kPage + 100) + 1;
        QTest::newRow("at the start") << Edits{{0, 0, "First "}, {6, 1, "L"}, {0, 5, ""}} << 3;
        QTest::newRow("in the middle")
            << Edits{{middle, 0, "typed"}, {middle + 5, 0, " more\r\n"}, {middle + 2, 4, ""}} << 3;
        QTest::newRow("at the end")
            << Edits{{n, 0, "end\r\n"}, {n - 2, 2, ""}, {n - 2, 3, "END"}} << 3;
        QTest::newRow("across pages") << Edits{{beforePage, afterPages - beforePage, "joined\r\n"},
                                               {beforePage + 8, 0, "after"},
                                               {beforePage - 3, 14, "-"}}
                                      << 3;
        Edits typed;
        for (int i = 0; i < 300; ++i)
            typed.push_back({middle + i, 0, QByteArray(1, static_cast<char>('a' + i % 26))});
        for (int i = 0; i < 40; ++i) typed.push_back({middle + 299 - i, 1, ""});
        QTest::newRow("typed and backspaced") << typed << int(typed.size());
        QTest::newRow("splitting a break ends them")
            << Edits{{0, 0, "ok"}, {middle + 1, 0, "x"}, {0, 0, "never"}} << 1;
        QTest::newRow("past the end ends them")
            << Edits{{middle, 1, ""}, {n, 0, "x"}, {0, 0, "never"}} << 1;
    }

    void fileJournalReplays() {
        QFETCH(Edits, edits);
        QFETCH(int, fitting);
        const QString file = Path(QStringLiteral("large.log"));
        const QByteArray bytes = NumberedLines(5 * PagedText::kPage / 2);
        WriteBytes(file, bytes);
        const std::optional<recovery::BaseFile> base = recovery::BaseFileOf(file);
        QVERIFY(base);
        QCOMPARE(base->size, bytes.size());
        recovery::JournalWriter writer(Folder(), std::chrono::milliseconds(5));
        writer.BeginOnFile(*base, Document(file), {edits.front()});
        for (size_t i = 1; i < edits.size(); ++i)
            writer.Edit(edits[i].position, edits[i].removed, edits[i].inserted);
        // However many edits, a journal on a file is never rewritten with its text.
        QVERIFY(!writer.WantsCompaction());
        writer.Flush();
        const QByteArray journal = BytesOf(writer.Path());
        QVERIFY2(journal.size() < qsizetype{64} * 1024,
                 qPrintable(QString::number(journal.size())));
        const std::optional<recovery::Replayed> r = recovery::ReplayJournal(journal);
        QVERIFY(r);
        QVERIFY(r->base);
        QCOMPARE(*r->base, *base);
        QCOMPARE(r->info, Document(file));
        QVERIFY(r->text.isEmpty());
        const recovery::RebuiltText rebuilt =
            recovery::ReplayOnText(PagedTextOf(file), r->baseEdits);
        QCOMPARE(rebuilt.applied == qsizetype(r->baseEdits.size()), fitting == int(edits.size()));
        const QByteArray expected = Edited(QByteArray(bytes).replace("\n", "\r\n"),
                                           Edits(edits.begin(), edits.begin() + fitting));
        const QByteArray got = rebuilt.text.Joined();
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);
        writer.Discard();
        writer.Flush();
    }

    // A file record read back as it was written, its path's bytes exactly; a file record cut
    // off or damaged leaves nothing to bring back, and a snapshot after it is the text again.
    void fileRecordReplays_data() {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<bool>("onFile");
        QTest::addColumn<int>("edits");
        const recovery::BaseFile base{DecodeFileName("/d/caf\xE9.log"), 1LL << 40,
                                      1'700'000'000'123'456'789LL, 1234567, 66306};
        const QByteArray head =
            recovery::JournalHeader() + recovery::DocumentRecord(Document(base.path));
        const QByteArray file = recovery::BaseFileRecord(base);
        const QByteArray edits = Edit(5, 0, "x") + Edit(0, 1, "");
        QTest::newRow("file and edits") << head + file + edits << true << 2;
        QTest::newRow("last edit cut off") << (head + file + edits).chopped(1) << true << 1;
        QTest::newRow("file record cut off") << head + file.chopped(1) << false << -1;
        QByteArray damaged = file;
        damaged[12] = char(damaged[12] ^ 1);
        QTest::newRow("file record damaged") << head + damaged + edits << false << -1;
        QTest::newRow("a snapshot after it")
            << head + file + edits + recovery::SnapshotRecord("abc") + Edit(3, 0, "d") << false
            << 1;
    }

    void fileRecordReplays() {
        QFETCH(QByteArray, journal);
        QFETCH(bool, onFile);
        QFETCH(int, edits);
        const std::optional<recovery::Replayed> r = recovery::ReplayJournal(journal);
        QCOMPARE(r.has_value(), edits >= 0);
        if (!r) return;
        QCOMPARE(r->base.has_value(), onFile);
        QCOMPARE(r->edits, edits);
        if (onFile) {
            QCOMPARE(EncodeFileName(r->base->path), QByteArray("/d/caf\xE9.log"));
            QCOMPARE(r->base->size, 1LL << 40);
            QCOMPARE(r->base->mtimeNs, 1'700'000'000'123'456'789LL);
            QCOMPARE(r->base->inode, 1234567u);
            QCOMPARE(r->base->device, 66306u);
            QCOMPARE(qsizetype(r->baseEdits.size()), qsizetype(edits));
        } else {
            QCOMPARE(r->text, QByteArray("abcd"));
        }
    }

    // A journal a killed copy left on a file: while the file is the one the edits were made
    // to, Yes brings back the file's text with the edits, Save writes it in the file's form and
    // the journal goes on, on the file. A file changed or gone is said so, the edits are not
    // applied, the journal is kept aside, and the other journals are offered all the same.
    void bringsBackTextOnFile_data() {
        QTest::addColumn<QString>("afterwards");
        QTest::newRow("file unchanged") << QString();
        QTest::newRow("file rewritten") << QStringLiteral("rewrite");
        QTest::newRow("file touched") << QStringLiteral("touch");
        QTest::newRow("file replaced by a copy") << QStringLiteral("copy");
        QTest::newRow("file deleted") << QStringLiteral("delete");
    }

    void bringsBackTextOnFile() {
        QFETCH(QString, afterwards);
        const QString file = Path(QStringLiteral("big.log"));
        const QByteArray bytes = "alpha\nbeta\ngamma\n";
        WriteBytes(file, bytes);
        const std::optional<recovery::BaseFile> base = recovery::BaseFileOf(file);
        QVERIFY(base);
        const Edits edits{{0, 0, "Top\r\n"}, {12, 4, "BETA"}, {25, 0, "end"}};
        const QByteArray expected = Edited(QByteArray(bytes).replace("\n", "\r\n"), edits);
        QVERIFY(recovery::EnsureJournalFolder(Folder()));
        QByteArray journal = recovery::JournalHeader() + recovery::DocumentRecord(Document(file)) +
                             recovery::BaseFileRecord(*base);
        for (const TextEdit& e : edits) journal += Edit(e.position, e.removed, e.inserted);
        const QString left = Folder() + QStringLiteral("/left.journal");
        WriteBytes(left, journal);
        // Another document's journal, older, to be offered after it.
        const QString other = Folder() + QStringLiteral("/other.journal");
        WriteBytes(other, recovery::JournalHeader() +
                              recovery::DocumentRecord(Document(Path(QStringLiteral("o.txt")))) +
                              recovery::SnapshotRecord("other\r\n"));
        QFile older(other);
        QVERIFY(older.open(QIODevice::ReadWrite));
        QVERIFY(older.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                  QFileDevice::FileModificationTime));
        older.close();
        if (afterwards == u"rewrite") WriteBytes(file, "alpha\nBETA\ngamma\n");
        if (afterwards == u"touch") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                  QFileDevice::FileModificationTime));
        }
        if (afterwards == u"copy") {
            const QString copy = file + QStringLiteral(".copy");
            QVERIFY(QFile::copy(file, copy));
            QVERIFY(::rename(QFile::encodeName(copy).constData(),
                             QFile::encodeName(file).constData()) == 0);
        }
        if (afterwards == u"delete") QVERIFY(QFile::remove(file));
        const QByteArray onDisk = BytesOf(file);

        ScriptedSeam seam;
        if (afterwards.isEmpty()) {
            seam.ExpectMessageBox(Question(QStringLiteral("big.log")), QStringLiteral("Confirm"),
                                  kQuestionStyle, IDYES);
        } else {
            seam.ExpectMessageBox(
                BaseGone(QStringLiteral("big.log"), file, left + recovery::KeptSuffix()),
                QStringLiteral("Quillet"), MB_OK | MB_ICONWARNING, IDOK);
            seam.ExpectMessageBox(Question(QStringLiteral("o.txt")), QStringLiteral("Confirm"),
                                  kQuestionStyle, IDYES);
        }
        QuilletForms forms;
        TMainForm& main = *forms.main;
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(DocModified, 1);
        // The other journal waits for the next start when this one's text came back.
        QCOMPARE(recovery::FindLeftJournals(Folder()).size(), afterwards.isEmpty() ? 1u : 0u);
        if (!afterwards.isEmpty()) {
            // Nothing of the changes went into any text; the journal is as it was, aside.
            QCOMPARE(main.RichEdit->Text(), QByteArray("other\r\n"));
            QCOMPARE(BytesOf(file), onDisk);
            QCOMPARE(BytesOf(left + recovery::KeptSuffix()), journal);
            QVERIFY(!QFileInfo::exists(left));
            DocModified = 0;
            return;
        }
        QCOMPARE(main.RichEdit->Text(), expected);
        QCOMPARE(DocPath, file);
        QCOMPARE(main.windowTitle(), QStringLiteral("big.log"));
        // This copy's journal took the old one's place, on the same file with the same edits.
        main.Journal().Flush();
        QCOMPARE(main.Journal().Path(), left);
        const std::optional<recovery::Replayed> r = recovery::ReplayJournal(BytesOf(left));
        QVERIFY(r && r->base);
        QCOMPARE(*r->base, *base);
        QCOMPARE(recovery::ReplayOnText(SharedText::Of(QByteArray(bytes).replace("\n", "\r\n")),
                                        r->baseEdits)
                     .text.Joined(),
                 expected);
        main.OnSaveClick();
        QCOMPARE(BytesOf(file), QByteArray(expected).replace("\r\n", "\n"));
        main.Journal().Flush();
        QCOMPARE(JournalsIn(Folder()), QStringList{QStringLiteral("other.journal")});
        DocModified = 0;
    }

    // No removes the journal, and the next start asks nothing.
    void noRemovesJournal() {
        {
            ScriptedSeam seam;
            QuilletForms forms;
            QVERIFY(forms.FocusedEditor());
            TypeIntoEditor(*forms.main, QStringLiteral("lost"));
            LeaveJournalOf(*forms.main);
            DocModified = 0;
        }
        {
            ScriptedSeam seam;
            seam.ExpectMessageBox(Question(QStringLiteral("Noname.txt")), QStringLiteral("Confirm"),
                                  kQuestionStyle, IDNO);
            QuilletForms forms;
            QVERIFY2(seam.Done(), qPrintable(seam.Report()));
            QCOMPARE(forms.main->RichEdit->Text(), QByteArray());
            QCOMPARE(DocModified, 0);
        }
        QCOMPARE(JournalsIn(Folder()), QStringList());
        ScriptedSeam seam;  // any question fails the test
        QuilletForms forms;
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    // A close without changes, a save and New after No each leave no journal.
    void normalEndsLeaveNone() {
        ScriptedSeam seam;
        auto forms = std::make_unique<QuilletForms>();
        TMainForm& main = *forms->main;
        QVERIFY(forms->FocusedEditor());
        TypeIntoEditor(main, QStringLiteral("abc"));
        main.Journal().Flush();
        QCOMPARE(JournalsIn(Folder()).size(), 1);
        seam.ExpectMessageBox(QStringLiteral("Save Changes to:\nNoname.txt?"),
                              QStringLiteral("Confirm"), MB_YESNOCANCEL | MB_ICONQUESTION, IDNO);
        main.New1Click();
        main.Journal().Flush();
        QCOMPARE(JournalsIn(Folder()), QStringList());

        TypeIntoEditor(main, QStringLiteral("def"));
        const QString file = Path(QStringLiteral("saved.txt"));
        seam.ExpectSaveDialog([&](TSaveDialog& d) {
            d.FileName = file;
            return true;
        });
        main.OnSaveClick();
        main.Journal().Flush();
        QCOMPARE(JournalsIn(Folder()), QStringList());

        TypeIntoEditor(main, QStringLiteral("ghi"));
        seam.ExpectMessageBox(QStringLiteral("Save Changes to:\nsaved.txt?"),
                              QStringLiteral("Confirm"), MB_YESNOCANCEL | MB_ICONQUESTION, IDNO);
        main.close();
        forms.reset();
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(JournalsIn(Folder()), QStringList());
    }

    // The file rewritten by another program while the window was away: the editor offers to
    // read it again; No keeps the text, Yes reads the new content.
    void changedOnDiskOffersReload() {
        const QString file = Path(QStringLiteral("shared.txt"));
        WriteBytes(file, "first\n");
        ScriptedSeam seam;
        QuilletForms forms;
        TMainForm& main = *forms.main;
        seam.ExpectOpenDialog([&](TOpenDialog& d) {
            d.FileName = file;
            return true;
        });
        main.Open1Click();
        QVERIFY(forms.FocusedEditor());
        const QString question = file + QStringLiteral(
                                            "\nhas been changed by another program.\nRead it "
                                            "again?");
        const unsigned style = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
        for (const int answer : {IDNO, IDYES}) {
            WriteBytes(file, answer == IDNO ? "second, longer\n" : "third\n");
            seam.ExpectMessageBox(question, QStringLiteral("Confirm"), style, answer);
            QEvent activation(QEvent::ActivationChange);
            QApplication::sendEvent(&main, &activation);
            QVERIFY2(seam.Done(), qPrintable(seam.Report()));
            QCOMPARE(main.RichEdit->Text(),
                     answer == IDNO ? QByteArray("first\r\n") : QByteArray("third\r\n"));
            QCOMPARE(DocModified, 0);
        }
        // Asked once a change: activating again asks nothing.
        QEvent activation(QEvent::ActivationChange);
        QApplication::sendEvent(&main, &activation);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }
};

QUILLET_TEST_MAIN(RecoveryJournalTest)
#include "test_recovery_journal.moc"
