// Reading and writing document files, byte for byte, and every way it can fail.
#include <sys/stat.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "document/TextFile.h"
#include "platform/Exception.h"
#include "platform/files/InPlaceFile.h"
#include "tests/support/ByteCases.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OtherProcessLock.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

namespace {

// The message of the error that running f throws, or "<none>".
template <class E, class F>
QString MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    } catch (const Exception& e) {
        return QStringLiteral("<other error> ") + e.Message();
    }
    return QStringLiteral("<none>");
}

// The text in pieces that end at the given offsets (and at its end), as an edited text is held.
TextSpans InPieces(const QByteArray& text, const QList<qsizetype>& cuts) {
    // The text is captured by reference and the cuts by value, so the text must outlive the
    // returned function; the callers keep it in a local until the save is done. The position is a
    // local of the lambda, so a second walk over the pieces starts again at the beginning.
    return [&text, cuts](const TextSpanVisitor& visit) {
        qsizetype from = 0;
        // The text's size is added as the last cut, which delivers the tail after the given
        // offsets. With no cuts at all, the whole text comes as one piece.
        for (qsizetype cut : cuts + QList<qsizetype>{text.size()}) {
            // Offsets past the end are allowed and become empty pieces at the end. For a text of
            // 5000 bytes cut by NearBlockEdges, 4099 stays, 8189 becomes 5000, and the cuts after
            // it give pieces of length 0. Since from only takes clamped values, it stays within
            // the text, as std::clamp needs of its lower bound. The offsets must ascend, or a
            // smaller one is raised to the last.
            cut = std::clamp(cut, from, text.size());
            // A visitor that returns false ends the walk at once, and the remaining pieces are not
            // offered.
            if (!visit(text.constData() + from, cut - from)) return;
            from = cut;
        }
    };
}

// Lines of `size` bytes or more with every break LF made of a repeated pattern, so that its
// sequences of two, three and four bytes and its breaks lie across every offset.
QString Lines(qsizetype size) {
    QString text;
    // One pattern is 1 + 4 + 2 + 3 + 1 = 11 bytes of UTF-8. As 11 is odd, the block ends at
    // successive multiples of a power of two fall on different places in the pattern, inside its
    // characters as well as between them.
    const QString pattern = QStringLiteral("a\U0001F600\u00e9\u20ac\n");
    while (text.toUtf8().size() < size) text += pattern.repeated(4096);
    return text;
}

// The file of text with LF breaks, its breaks made the given ones.
QByteArray WithBreaks(QByteArray file, const char* lineBreak) {
    // The file is a copy, so the caller's text stays as it was. Its breaks must be LF alone on the
    // way in: a CR LF replaced by CR LF would become CR CR LF.
    return file.replace("\n", lineBreak);
}

QByteArray Utf16Breaks(const QString& text, bool bigEndian, const char* lineBreak) {
    // The breaks are replaced while the text is still characters. Once it is UTF-16 bytes, a
    // search for the byte 0x0A could also hit half of some other unit, and the break put in would
    // lack its zero bytes.
    return Utf16(QString(text).replace(u'\n', QString::fromLatin1(lineBreak)), bigEndian);
}

// Every byte a piece of its own, ends of lines and sequences cut in every way.
QList<qsizetype> EveryByte(qsizetype size) {
    QList<qsizetype> cuts;
    // A text of 3 bytes gives the cuts 1 and 2; InPieces adds the end itself. Sizes 0 and 1 give
    // no cuts.
    for (qsizetype i = 1; i < size; ++i) cuts << i;
    return cuts;
}

// Pieces cut a few bytes either side of the powers of two from 4 KiB to 2 MiB, where a
// writer's blocks end.
QList<qsizetype> NearBlockEdges() {
    QList<qsizetype> cuts;
    // There are ten edges with seven cuts each, 4093 to 4099 for the first one. They ascend, as
    // InPieces needs, and the last is 2 MiB + 3, so whatever lies beyond it in a longer text
    // arrives as a single piece.
    for (qsizetype edge = 4096; edge <= (qsizetype{2} << 20); edge *= 2) {
        for (qsizetype d = -3; d <= 3; ++d) cuts << edge + d;
    }
    return cuts;
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // The mask drops the file type and keeps the permission, set-id and sticky bits, so a plain
    // file of mode 0100440 compares equal to 0440.
    return st.st_mode & 07777;
}

}  // namespace

// Each test works on real files in one temporary folder shared by the whole class. Qt Test calls
// init before and cleanup after each row of each test, so a row starts without the files of the
// one before, and the tests may reuse names such as in.txt.
class TextFileTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Only files are listed, not folders or pipes. The tests that make one of those therefore
    // remove it themselves, as cleanup would not find it. Several tests also compare this list to
    // show that a failed save left nothing beside the target.
    QStringList FilesInDir() const { return QDir(dir_.path()).entryList(QDir::Files); }

  private slots:
    void init() { QVERIFY(dir_.isValid()); }
    void cleanup() {
        // The list of names is taken before the first removal, so deleting files does not disturb
        // the loop. Read-only files go too, since removing a name needs write permission on the
        // folder and not on the file.
        for (const QString& name : FilesInDir()) QFile::remove(Path(name));
    }

    void loadGivesEditorText_data() {
        AddByteCaseColumns();
        AddByteCaseRows();
    }
    void loadGivesEditorText() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        // The extension plays no part: a .doc reads as the same bytes.
        for (const QString& name : {QStringLiteral("case.txt"), QStringLiteral("case.doc")}) {
            WriteBytes(Path(name), file);
            // Loading turns the breaks into CR LF, so the result is compared with the text column
            // and not with the file itself.
            QCOMPARE(LoadTextFile(Path(name)), text);
        }
    }

    void saveWritesTextExactly_data() {
        AddByteCaseColumns();
        AddByteCaseRows();
    }
    void saveWritesTextExactly() {
        QFETCH(QByteArray, text);
        // The text is given as the editor holds it and must reach the disk unchanged: SaveTextFile
        // takes no style of break and no encoding, unlike SaveDocumentFile below.
        SaveTextFile(Path(QStringLiteral("out.rtf")), text);
        QCOMPARE(BytesOf(Path(QStringLiteral("out.rtf"))), text);
    }

    // A document keeps its file's most frequent break, and is saved in it.
    void documentRoundTripsInItsOwnBreaks_data() {
        AddByteCaseColumns();
        AddByteCaseRows();
    }
    void documentRoundTripsInItsOwnBreaks() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, saved);
        WriteBytes(Path(QStringLiteral("in.txt")), file);
        const DocumentText document = LoadDocumentFile(Path(QStringLiteral("in.txt")));
        QCOMPARE(document.text, text);
        // The break and encoding found by the load go back into the save, onto the same name. The
        // text alone could not bring the file back, since its breaks are CR LF by then.
        SaveDocumentFile(Path(QStringLiteral("in.txt")), document.text, document.lineBreak,
                         document.encoding);
        QCOMPARE(BytesOf(Path(QStringLiteral("in.txt"))), saved);
        // This checks the table rather than the save: the expected bytes in the row must agree
        // with the helper that rewrites a file in its most frequent break.
        QCOMPARE(saved, InMostFrequentBreaks(file));
    }

    // A text held in many pieces is written byte for byte as its file was, in each encoding and
    // style of break: pieces of one byte, a CR LF and each multi-byte sequence cut between two,
    // cuts about the ends of the writer's blocks, and a large piece whose UTF-16 form runs across
    // several blocks.
    void documentFromPiecesRoundTrips_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<LineBreak>("lineBreak");
        QTest::addColumn<QString>("cuts");  // "every byte", "block edges" or "one piece"
        using E = TextEncoding::Encoding;
        // QStringLiteral takes its length from the literal, so the NUL before the x is part of the
        // text and does not end it. The two breaks in a row give an empty line, and the last line
        // has no break.
        const QString small = QStringLiteral("h\u00e9 \U0001F600\n\u20ac\0x\n\nend");
        // 5 << 19 is 2.5 MiB, chosen beyond the last cut of NearBlockEdges at 2 MiB + 3, so that
        // none of those cuts is clamped to the end of the text.
        const QString large = Lines(qsizetype{5} << 19);
        QByteArray highBytes = AllHighBytes() + "\n\0\n";
        highBytes = highBytes.repeated(3);
        // Few enough stray bytes beside its characters to be UTF-8 still, one cut off by the end.
        const QByteArray stray = "ok \xFF " + small.repeated(8).toUtf8() + "\xE2\x82";
        // Units of no character, a lone surrogate of each kind, and an odd last byte.
        const QByteArray loneUnits =
            Utf16(QStringLiteral("a\n"), false) + QByteArray(
                                                      "\x00\xD8"
                                                      "b\x00\x00\xDC\n\x00z",
                                                      9);
        for (const QString& cuts : {QStringLiteral("every byte"), QStringLiteral("one piece")}) {
            const QByteArray tag = (u' ' + cuts).toUtf8();
            QTest::newRow(("UTF-8, CR LF" + tag).constData())
                << WithBreaks(small.toUtf8(), "\r\n") << int(E::Utf8) << LineBreak::CrLf << cuts;
            QTest::newRow(("UTF-8, LF" + tag).constData())
                << small.toUtf8() << int(E::Utf8) << LineBreak::Lf << cuts;
            QTest::newRow(("UTF-8, CR" + tag).constData())
                << WithBreaks(small.toUtf8(), "\r") << int(E::Utf8) << LineBreak::Cr << cuts;
            // The mark does not change the encoding column, which stays UTF-8. That it was noticed
            // and written back shows only in the final comparison of the whole file.
            QTest::newRow(("UTF-8 with mark, LF" + tag).constData())
                << "\xEF\xBB\xBF" + small.toUtf8() << int(E::Utf8) << LineBreak::Lf << cuts;
            // Eight copies of the small text hold 24 characters of several bytes, against three
            // stray bytes: FF near the start and E2 82 at the end. Each stray byte has to come
            // back as itself and not as a replacement character.
            QTest::newRow(("UTF-8, stray bytes" + tag).constData())
                << stray << int(E::Utf8) << LineBreak::Lf << cuts;
            QTest::newRow(("Windows-1252, CR LF" + tag).constData())
                << WithBreaks(highBytes, "\r\n") << int(E::Windows1252) << LineBreak::CrLf << cuts;
            QTest::newRow(("Windows-1252, LF" + tag).constData())
                << highBytes << int(E::Windows1252) << LineBreak::Lf << cuts;
            QTest::newRow(("UTF-16 LE, CR LF" + tag).constData())
                << Utf16Breaks(small, false, "\r\n") << int(E::Utf16Le) << LineBreak::CrLf << cuts;
            QTest::newRow(("UTF-16 BE, LF" + tag).constData())
                << Utf16Breaks(small, true, "\n") << int(E::Utf16Be) << LineBreak::Lf << cuts;
            // After the line "a" come the units D800, b, DC00 and LF and then the single byte 7A,
            // nine bytes in all. The length is spelled out in the literal because of its zero
            // bytes. Nothing here may be repaired or dropped, as the saved file has to match to
            // the last byte.
            QTest::newRow(("UTF-16 LE, lone surrogates, odd byte" + tag).constData())
                << loneUnits << int(E::Utf16Le) << LineBreak::Lf << cuts;
        }
        for (const QString& cuts : {QStringLiteral("block edges"), QStringLiteral("one piece")}) {
            const QByteArray tag = (u' ' + cuts).toUtf8();
            QTest::newRow(("large, UTF-8, CR LF" + tag).constData())
                << WithBreaks(large.toUtf8(), "\r\n") << int(E::Utf8) << LineBreak::CrLf << cuts;
            QTest::newRow(("large, UTF-8, LF" + tag).constData())
                << large.toUtf8() << int(E::Utf8) << LineBreak::Lf << cuts;
            QTest::newRow(("large, Windows-1252, LF" + tag).constData())
                << highBytes.repeated(4096) << int(E::Windows1252) << LineBreak::Lf << cuts;
            QTest::newRow(("large, UTF-16 LE, CR LF" + tag).constData())
                << Utf16Breaks(large, false, "\r\n") << int(E::Utf16Le) << LineBreak::CrLf << cuts;
            QTest::newRow(("large, UTF-16 BE, LF" + tag).constData())
                << Utf16Breaks(large, true, "\n") << int(E::Utf16Be) << LineBreak::Lf << cuts;
        }
        // Longer than the stretches a save hands to the disk as it writes: each stretch lands
        // where it belongs, whether the text comes in one piece or many.
        const QString larger = large.repeated(8);
        // Eight times the large text is 21266432 bytes, a little over 20 MiB, handed to the save
        // in a single call of the visitor.
        QTest::newRow("larger, UTF-8, LF one piece")
            << larger.toUtf8() << int(E::Utf8) << LineBreak::Lf << QStringLiteral("one piece");
        // Here the cuts stop just after 2 MiB, so the save sees many small pieces first and then
        // one very long one, while each character of the text changes its length on the way to
        // UTF-16.
        QTest::newRow("larger, UTF-16 LE, CR LF block edges")
            << Utf16Breaks(larger, false, "\r\n") << int(E::Utf16Le) << LineBreak::CrLf
            << QStringLiteral("block edges");
    }
    void documentFromPiecesRoundTrips() {
        QFETCH(QByteArray, file);
        QFETCH(int, encoding);
        QFETCH(LineBreak, lineBreak);
        QFETCH(QString, cuts);
        const QString path = Path(QStringLiteral("pieces.txt"));
        WriteBytes(path, file);
        const DocumentText document = LoadDocumentFile(path);
        // The file is what the row says it is.
        QCOMPARE(int(document.encoding.encoding), encoding);
        QVERIFY(document.lineBreak == lineBreak);
        // An empty text would have nothing to cut, and the comparison at the end would say nothing
        // about pieces.
        QVERIFY(!document.text.isEmpty());
        // The offsets count bytes of the text in the editor's form, with CR LF breaks, and not
        // bytes of the file. That is how a cut can fall between CR and LF even when the file holds
        // only LF.
        const QList<qsizetype> at = cuts == QStringLiteral("every byte")
                                        ? EveryByte(document.text.size())
                                    : cuts == QStringLiteral("block edges") ? NearBlockEdges()
                                                                            : QList<qsizetype>{};
        // With the file gone, the bytes compared below can only come from this save, and not from
        // the file written at the start.
        QFile::remove(path);
        SaveDocumentFile(path, InPieces(document.text, at), document.lineBreak, document.encoding);
        QCOMPARE(BytesOf(path), file);
    }

    void lineBreaksAreCountedByKind_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("crLf");
        QTest::addColumn<int>("lf");
        QTest::addColumn<int>("cr");
        QTest::addColumn<LineBreak>("style");
        // With no break to count the style is LF, so an empty file also has a defined style.
        QTest::newRow("none") << QByteArray("abc") << 0 << 0 << 0 << LineBreak::Lf;
        QTest::newRow("empty") << QByteArray() << 0 << 0 << 0 << LineBreak::Lf;
        QTest::newRow("LF") << QByteArray("a\nb\n") << 0 << 2 << 0 << LineBreak::Lf;
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << 2 << 0 << 0 << LineBreak::CrLf;
        QTest::newRow("CR") << QByteArray("\ra\r") << 0 << 0 << 2 << LineBreak::Cr;
        QTest::newRow("LF CR is two") << QByteArray("\n\r") << 0 << 1 << 1 << LineBreak::Lf;
        // A CR belongs to a CR LF only when the LF follows directly: the first CR here is alone
        // and the second is half of a pair. The counts are then one each, and CR LF wins that tie
        // over CR.
        QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << 1 << 0 << 1 << LineBreak::CrLf;
        QTest::newRow("CR LF beats LF")
            << QByteArray("\r\n\r\n\n") << 2 << 1 << 0 << LineBreak::CrLf;
        // Of the three CRs the last pairs with the LF, which leaves two lone CRs against one CR
        // LF. Counting bytes instead of breaks would give three.
        QTest::newRow("CR beats CR LF") << QByteArray("\r\r\r\n") << 1 << 0 << 2 << LineBreak::Cr;
        QTest::newRow("a three-way tie is LF")
            << QByteArray("\r\n\n\r") << 1 << 1 << 1 << LineBreak::Lf;
        // The NUL keeps CR and LF apart, so they are two breaks. The length 3 is needed, as
        // QByteArray would otherwise stop at the NUL.
        QTest::newRow("NULs between") << QByteArray("\r\0\n", 3) << 0 << 1 << 1 << LineBreak::Lf;
    }
    void lineBreaksAreCountedByKind() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, crLf);
        QFETCH(int, lf);
        QFETCH(int, cr);
        QFETCH(LineBreak, style);
        const LineBreakCounts counts = CountLineBreaks(bytes);
        QCOMPARE(counts.crLf, crLf);
        QCOMPARE(counts.lf, lf);
        QCOMPARE(counts.cr, cr);
        QVERIFY(MostFrequentLineBreak(counts) == style);
    }

    void textIsWrittenInEachStyle_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("lf");
        QTest::addColumn<QByteArray>("crLf");
        QTest::addColumn<QByteArray>("cr");
        using B = QByteArray;
        QTest::newRow("editor text")
            << B("a\r\n\r\nb\r\n") << B("a\n\nb\n") << B("a\r\n\r\nb\r\n") << B("a\r\rb\r");
        QTest::newRow("no break") << B("\0x\xFF", 3) << B("\0x\xFF", 3) << B("\0x\xFF", 3)
                                  << B("\0x\xFF", 3);
        QTest::newRow("empty") << B() << B() << B() << B();
        // These four bytes are three breaks, LF, CR and CR LF, and so each style has three of its
        // own. The CR LF column is six bytes: each lone break gains one.
        QTest::newRow("lone breaks too")
            << B("\n\r\r\n") << B("\n\n\n") << B("\r\n\r\n\r\n") << B("\r\r\r");
        QTest::newRow("text around every kind")
            << B("a\rbc\r\r\nd\n\re\r\nf\n") << B("a\nbc\n\nd\n\ne\nf\n")
            << B("a\r\nbc\r\n\r\nd\r\n\r\ne\r\nf\r\n") << B("a\rbc\r\rd\r\re\rf\r");
        // The result in CR LF is 6 bytes where the text was 5, so in a conversion within the same
        // buffer the moved CR LF overlaps the lone CR before it, which must not be lost.
        QTest::newRow("a break written over the one before")
            << B("a\r\r\nb") << B("a\n\nb") << B("a\r\n\r\nb") << B("a\r\rb");
        QTest::newRow("breaks at both ends")
            << B("\n\nab\r") << B("\n\nab\n") << B("\r\n\r\nab\r\n") << B("\r\rab\r");
        QTest::newRow("lone breaks only, LF CR among them")
            << B("x\n\ryz\r") << B("x\n\nyz\n") << B("x\r\n\r\nyz\r\n") << B("x\r\ryz\r");
        QTest::newRow("LF lines") << B("one\ntwo\n\nthree") << B("one\ntwo\n\nthree")
                                  << B("one\r\ntwo\r\n\r\nthree") << B("one\rtwo\r\rthree");
    }
    void textIsWrittenInEachStyle() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, lf);
        QFETCH(QByteArray, crLf);
        QFETCH(QByteArray, cr);
        QCOMPARE(ConvertLineBreaks(text, LineBreak::Lf), lf);
        QCOMPARE(ConvertLineBreaks(text, LineBreak::CrLf), crLf);
        QCOMPARE(ConvertLineBreaks(text, LineBreak::Cr), cr);
        // A file's bytes as they are read, made CR LF where they lie.
        QByteArray read = text;
        // The counts must come from the same bytes that are converted, which holds because read is
        // still equal to text here. They tell the final size in advance: the old size plus one
        // byte for each lone LF and each lone CR.
        MakeLineBreaksCrLf(read, CountLineBreaks(text));
        QCOMPARE(read, crLf);
        // The same with the line starts found as the breaks are counted, as a file is opened.
        std::vector<qsizetype> starts;
        QByteArray opened = text;
        MakeLineBreaksCrLf(opened, CountLineBreaks(text, starts), starts);
        QCOMPARE(opened, crLf);
        const QString path = Path(QStringLiteral("styled.txt"));
        SaveDocumentFile(path, text, LineBreak::Lf);
        QCOMPARE(BytesOf(path), lf);
        // The second save goes over the first one's file, so the CR form also has to replace the
        // older content completely.
        SaveDocumentFile(path, text, LineBreak::Cr);
        QCOMPARE(BytesOf(path), cr);
    }

    // A large file is read in parts, and its lines moved in parts as their breaks become CR LF:
    // each byte lands in its place, whatever the size and however long the lines.
    void largeFileIsReadWhole_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<int>("lineLength");  // LF lines of about this length; 0: random bytes
        QTest::newRow("16 MiB less a byte") << (qsizetype(16) << 20) - 1 << 0;
        QTest::newRow("16 MiB and 3") << (qsizetype(16) << 20) + 3 << 0;
        QTest::newRow("33 MiB and 1") << (qsizetype(33) << 20) + 1 << 0;
        QTest::newRow("LF lines") << (qsizetype(17) << 20) + 5 << 80;
        QTest::newRow("LF lines of a few bytes") << (qsizetype(17) << 20) << 3;
        // This is the greatest growth possible: each byte is a break that gains a CR, so 17 MiB
        // become 34 MiB.
        QTest::newRow("LF alone") << (qsizetype(17) << 20) << 1;
    }
    void largeFileIsReadWhole() {
        QFETCH(qsizetype, size);
        QFETCH(int, lineLength);
        QByteArray file(size, Qt::Uninitialized);
        // A fixed start value makes the same bytes on each run, so a failure can be repeated. The
        // arithmetic wraps at 32 bits, which is defined for an unsigned type.
        quint32 state = 12345;
        for (char& c : file) {
            state = state * 1103515245u + 12345u;
            // The top eight bits are used because the low bits of such a generator repeat after
            // short periods. The value lies between 0 and 255.
            const auto r = static_cast<int>(state >> 24);
            // A break falls where r is a multiple of lineLength. For 80 those are 0, 80, 160 and
            // 240, so 4 of 256 values and a break about every 64 bytes; for 3 it is 86 of 256; for
            // 1 it is each byte.
            if (lineLength == 0)
                c = static_cast<char>(r);
            else
                c = r % lineLength == 0 ? '\n' : static_cast<char>('a' + r % 26);
        }
        const QString path = Path(QStringLiteral("large.bin"));
        WriteBytes(path, file);
        // The raw read is compared first, so a fault in reading shows up apart from one in moving
        // the lines.
        QCOMPARE(ReadFileBytes(path), file);
        QCOMPARE(LoadDocumentFile(path).text, NormalizeLineBreaks(file));
    }

    void crlfFileRoundTripsByteForByte() {
        // E9 and 80 are not valid UTF-8 where they stand, and must pass through as bytes. All
        // breaks are CR LF already, so loading has nothing to change, and the last line must not
        // gain a break.
        const QByteArray file("first\tline\r\n\r\n\xE9t\xE9 \x80\r\nno final break");
        WriteBytes(Path(QStringLiteral("in.txt")), file);
        SaveTextFile(Path(QStringLiteral("in.txt")), LoadTextFile(Path(QStringLiteral("in.txt"))));
        QCOMPARE(BytesOf(Path(QStringLiteral("in.txt"))), file);
    }

    void aboutTextEndsAtFirstNul_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no NUL") << QByteArray("a\nb\rc") << QByteArray("a\r\nb\r\nc");
        // The seven bytes are cut at the NUL, and only the part before it has its break made CR
        // LF. The lengths in these rows keep the NUL inside the array.
        QTest::newRow("NUL in the middle") << QByteArray("a\nb\0c\nd", 7) << QByteArray("a\r\nb");
        QTest::newRow("NUL first") << QByteArray("\0abc", 4) << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void aboutTextEndsAtFirstNul() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        WriteBytes(Path(QStringLiteral("About Quillet.txt")), file);
        QCOMPARE(LoadAboutText(Path(QStringLiteral("About Quillet.txt"))).text, text);
    }

    void openFailuresNameThePathAsGiven_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing file") << QStringLiteral("no such file.txt");
        QTest::newRow("missing folder") << QStringLiteral("no/such/folder/x.txt");
        // On Linux a folder can be opened for reading, and only the read that follows fails, so
        // this too must end in the same message.
        QTest::newRow("a folder") << QStringLiteral(".");
        QTest::newRow("empty name") << QString();
        // The kernel refuses to read this one after it was opened: a real read error.
        QTest::newRow("read error after open") << QStringLiteral("/proc/self/mem");
        QTest::newRow("a device without end") << QStringLiteral("/dev/zero");
    }
    void openFailuresNameThePathAsGiven() {
        QFETCH(QString, path);
        // The message must carry the path as the caller wrote it, relative or empty, and not one
        // made absolute on the way.
        QCOMPARE(MessageOf<EFOpenError>([&] { LoadTextFile(path); }),
                 QStringLiteral("Cannot open file ") + path);
    }

    void fileTooBigToHoldIsRefused() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer ends the program on an allocation this size");
#endif
        // The value 1 lets any allocation succeed, so the refusal tested here would not come from
        // memory. If the setting cannot be read, the test goes on.
        QFile overcommit(QStringLiteral("/proc/sys/vm/overcommit_memory"));
        if (overcommit.open(QIODevice::ReadOnly) && overcommit.readAll().trimmed() == "1") {
            QSKIP("this kernel promises any amount of memory");
        }
        // A sparse terabyte: no disk space, but more than the editor holds, in memory or read
        // from the file in pages.
        const QString path = Path(QStringLiteral("huge.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (!f.resize(qint64(1) << 40)) QSKIP("this file system cannot hold a sparse terabyte");
        f.close();
        QCOMPARE(MessageOf<EFOpenError>([&] { LoadTextFile(path); }),
                 QStringLiteral("Cannot open file ") + path);
    }

    void relativeNamesResolveAgainstTheCurrentFolder() {
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
        SaveTextFile(QStringLiteral("relative.txt"), "here");
        const QByteArray read = LoadTextFile(QStringLiteral("relative.txt"));
        // The current folder belongs to the whole process, so it is put back before the
        // comparisons: a failed QCOMPARE leaves the function at once.
        QDir::setCurrent(before);
        QCOMPARE(read, QByteArray("here"));
        // Reading through the full path shows that the file landed in the test's folder, and not
        // merely that save and load agreed on some place.
        QCOMPARE(BytesOf(Path(QStringLiteral("relative.txt"))), QByteArray("here"));
    }

    void readOnlyTargetIsRefusedAndKept() {
        const QString path = Path(QStringLiteral("read-only.txt"));
        WriteBytes(path, "old");
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        // Putting a new file in place of an old one needs rights on the folder only, so the folder
        // would have allowed this. The refusal has to come from the target's own mode, which must
        // still be 0440 afterwards.
        QCOMPARE(MessageOf<EFCreateError>([&] { SaveTextFile(path, "new"); }),
                 QStringLiteral("Cannot create file ") + path);
        QCOMPARE(BytesOf(path), QByteArray("old"));
        QCOMPARE(ModeOf(path), mode_t(0440));
        QCOMPARE(FilesInDir(), QStringList{QStringLiteral("read-only.txt")});
    }

    void missingFolderIsRefused() {
        const QString path = Path(QStringLiteral("missing/new.txt"));
        QCOMPARE(MessageOf<EFCreateError>([&] { SaveTextFile(path, "new"); }),
                 QStringLiteral("Cannot create file ") + path);
        // The save must not create the missing folder on its way to failing.
        QVERIFY(!QFileInfo::exists(Path(QStringLiteral("missing"))));
    }

    void folderAsTargetIsRefused() {
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("sub")));
        const QString path = Path(QStringLiteral("sub"));
        QCOMPARE(MessageOf<EFCreateError>([&] { SaveTextFile(path, "new"); }),
                 QStringLiteral("Cannot create file ") + path);
        QVERIFY(QFileInfo(path).isDir());
        QDir(path).removeRecursively();
    }

    void deviceOrPipeAsTargetIsRefused() {
        const QString path = Path(QStringLiteral("pipe"));
        // Opening a pipe for writing waits until somebody reads from it, and nobody does here, so
        // a save that simply opened its target would hang instead of failing.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        QCOMPARE(MessageOf<EFCreateError>([&] { SaveTextFile(path, "new"); }),
                 QStringLiteral("Cannot create file ") + path);
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
        QFile::remove(path);
    }

    // A write that fails part-way through a text held in pieces, converted block by block,
    // leaves the old file as it was, on both paths: the replacement beside it and, for a file
    // with a second name, the rewrite in place.
    void writeErrorFromPiecesKeepsTheOldFile_data() {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<LineBreak>("lineBreak");
        using E = TextEncoding::Encoding;
        // Two paths and three forms make six rows. The space that starts the tag joins it to the
        // name of the row.
        for (const bool inPlace : {false, true}) {
            const QByteArray tag = inPlace ? " in place" : "";
            QTest::newRow(("UTF-8, CR LF" + tag).constData())
                << inPlace << int(E::Utf8) << LineBreak::CrLf;
            QTest::newRow(("UTF-8, LF" + tag).constData())
                << inPlace << int(E::Utf8) << LineBreak::Lf;
            QTest::newRow(("UTF-16 LE, CR LF" + tag).constData())
                << inPlace << int(E::Utf16Le) << LineBreak::CrLf;
        }
    }
    void writeErrorFromPiecesKeepsTheOldFile() {
        QFETCH(bool, inPlace);
        QFETCH(int, encoding);
        QFETCH(LineBreak, lineBreak);
        const QString path = Path(QStringLiteral("limited.txt"));
        const QString otherName = Path(QStringLiteral("other name.txt"));
        const QByteArray old("the old content\r\n");
        WriteBytes(path, old);
        if (inPlace) {
            // Both names now lead to the same file. A replacement renamed over the first name
            // would leave the second with the old content, which is why such a file is rewritten
            // where it lies.
            QCOMPARE(::link(QFile::encodeName(path).constData(),
                            QFile::encodeName(otherName).constData()),
                     0);
        }
        // The text has to outgrow the limit of 2621440 bytes in each row. The shortest form, with
        // LF, is 70 × 45056 = 3153920 bytes, and the CR LF and UTF-16 forms are longer.
        const QByteArray text = NormalizeLineBreaks(Lines(qsizetype{3} << 20).toUtf8());
        TextEncoding::FileEncoding fileEncoding;
        fileEncoding.encoding = static_cast<TextEncoding::Encoding>(encoding);
        fileEncoding.byteOrderMark = fileEncoding.encoding == TextEncoding::Encoding::Utf16Le;
        // Past the first blocks, short of the whole file.
        const int code = RunWithFileSizeLimit(qsizetype{5} << 19, [&] {
            // The check runs inside the function under the limit, where QCOMPARE cannot be used
            // because the lambda returns an int. The outcome is handed out as that number instead:
            // 0 for the expected message, 1 for another one or for a save that went through.
            const QString message = MessageOf<EOutOfResources>([&] {
                SaveDocumentFile(path, InPieces(text, NearBlockEdges()), lineBreak, fileEncoding);
            });
            return message == QStringLiteral("Failed to Save Stream") ? 0 : 1;
        });
        QCOMPARE(code, 0);
        QCOMPARE(BytesOf(path), old);
        // The file is looked at through its second name as well, which would show a link broken by
        // the save.
        if (inPlace) QCOMPARE(BytesOf(otherName), old);
        QStringList expected{QStringLiteral("limited.txt")};
        if (inPlace) expected << QStringLiteral("other name.txt");
        QCOMPARE(FilesInDir(), expected);
    }

    void writeErrorKeepsTheOldFile() {
        const QString path = Path(QStringLiteral("limited.txt"));
        const QByteArray old("the old content\r\n");
        WriteBytes(path, old);
        // 256 KiB against a limit of 64 KiB: the write starts well and fails after a quarter of
        // the text.
        const QByteArray big(256 * 1024, 'x');
        const int code = RunWithFileSizeLimit(64 * 1024, [&] {
            const QString message = MessageOf<EOutOfResources>([&] { SaveTextFile(path, big); });
            return message == QStringLiteral("Failed to Save Stream") ? 0 : 1;
        });
        QCOMPARE(code, 0);
        QCOMPARE(BytesOf(path), old);
        // No half-written temporary file is left beside it.
        QCOMPARE(FilesInDir(), QStringList{QStringLiteral("limited.txt")});
    }

    void saveKeepsPermissions() {
        const QString path = Path(QStringLiteral("perm.txt"));
        WriteBytes(path, "old");
        // 0604 is a mode that a newly created file would hardly get by default, so finding it
        // afterwards means that the save carried it over.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0604) == 0);
        SaveTextFile(path, "new");
        QCOMPARE(BytesOf(path), QByteArray("new"));
        QCOMPARE(ModeOf(path), mode_t(0604));
    }

    void saveKeepsOwnerWherePermitted() {
        const QString path = Path(QStringLiteral("owned.txt"));
        WriteBytes(path, "old");
        constexpr uid_t kOtherUser = 65534;
        // The change of owner doubles as the test for the right to make it: where it is refused,
        // the save could not restore a foreign owner either.
        if (::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) != 0) {
            QSKIP("only the superuser can give a file to another user");
        }
        SaveTextFile(path, "new");
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_uid, kOtherUser);
        QCOMPARE(BytesOf(path), QByteArray("new"));
    }

    void saveWritesThroughSymbolicLinks() {
        const QString target = Path(QStringLiteral("target.txt"));
        const QString link = Path(QStringLiteral("link.txt"));
        const QString linkToLink = Path(QStringLiteral("link2.txt"));
        WriteBytes(target, "old");
        // A relative link is resolved against the folder it lies in, not against the current one,
        // so the save has to follow it that way.
        QVERIFY(QFile::link(QStringLiteral("target.txt"), link));  // relative, as ln -s makes
        QVERIFY(QFile::link(link, linkToLink));
        SaveTextFile(linkToLink, "through two links");
        // Both links must still be links. A save that replaced the name it was given would turn
        // link2.txt into a plain file and leave the target old.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo(linkToLink).isSymLink());
        QCOMPARE(BytesOf(target), QByteArray("through two links"));
    }

    void saveThroughDanglingLinkCreatesItsTarget() {
        const QString link = Path(QStringLiteral("dangling.txt"));
        QVERIFY(QFile::link(Path(QStringLiteral("made.txt")), link));
        // The target's name is free, yet the save must create the file there and leave the link in
        // place.
        SaveTextFile(link, "made");
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(BytesOf(Path(QStringLiteral("made.txt"))), QByteArray("made"));
    }

    void saveRecreatesADeletedFile() {
        const QString path = Path(QStringLiteral("gone.txt"));
        WriteBytes(path, "old");
        QVERIFY(QFile::remove(path));
        SaveTextFile(path, "again");
        QCOMPARE(BytesOf(path), QByteArray("again"));
    }

    void lockOfAnotherProcess_data() {
        QTest::addColumn<bool>("exclusive");
        QTest::addColumn<bool>("canOpen");
        // Another copy writing the file: neither read nor write it.
        QTest::newRow("held for writing") << true << false;
        // Another copy reading it: reading is fine, writing waits for it.
        QTest::newRow("held for reading") << false << true;
    }
    void lockOfAnotherProcess() {
        QFETCH(bool, exclusive);
        QFETCH(bool, canOpen);
        const QString path = Path(QStringLiteral("shared.txt"));
        WriteBytes(path, "old\n");
        // The lock lasts until this object goes out of scope at the end of the row, so all the
        // loads and saves below run against it.
        const OtherProcessLock lock(
            path, exclusive ? OtherProcessLock::Mode::Exclusive : OtherProcessLock::Mode::Shared);
        QVERIFY(lock.Held());
        if (canOpen) {
            QCOMPARE(LoadTextFile(path), QByteArray("old\r\n"));
        } else {
            QCOMPARE(MessageOf<EFOpenError>([&] { LoadTextFile(path); }),
                     QStringLiteral("Cannot open file ") + path);
        }
        // Writing is refused in both rows, since even a reader's shared lock excludes a writer.
        // The last comparison finds the file with its LF, untouched by the refused save and by the
        // load that gave CR LF.
        QCOMPARE(MessageOf<EFCreateError>([&] { SaveTextFile(path, "new"); }),
                 QStringLiteral("Cannot create file ") + path);
        QCOMPARE(BytesOf(path), QByteArray("old\n"));
    }

    void lockIsReleasedAfterEachOperation() {
        const QString path = Path(QStringLiteral("released.txt"));
        SaveTextFile(path, "one");
        (void)LoadTextFile(path);
        // Another process can take the file for writing at once.
        const OtherProcessLock lock(path, OtherProcessLock::Mode::Exclusive);
        // Had the save or the load kept its lock, the exclusive one could not be had here.
        QVERIFY(lock.Held());
    }
};

QUILLET_TEST_MAIN(TextFileTest)
#include "test_text_file.moc"
