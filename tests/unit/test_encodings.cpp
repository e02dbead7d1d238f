// Files of every encoding through the main window: opened and saved, typed into, characters
// typed in each encoding, and moving over characters that take several bytes.
#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include "forms/main/MainUnit.h"
#include "forms/main/Stringslib.h"
#include "tests/support/ByteCases.h"
#include "tests/support/EditorTyping.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

namespace {

using B = QByteArray;

const QString kUnicodeText = QStringLiteral("Caf\u00E9 \u00FCber\n\u4E2D\u6587 \U0001F600\n");
const B kFrench("Le caf\xE9 de la gare ferme \xE0 minuit, m\xEAme l'\xE9t\xE9.\r\n");

}  // namespace

class EncodingsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    std::unique_ptr<ScriptedSeam> seam_;
    std::unique_ptr<QuilletForms> forms_;

    TMainForm& Main() { return *forms_->main; }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QWidget* Keys() { return EditorKeyTarget(Main()); }

    void Open(const B& content) {
        WriteBytes(Path(QStringLiteral("doc.txt")), content);
        const QString path = Path(QStringLiteral("doc.txt"));
        seam_->ExpectOpenDialog([path](TOpenDialog& d) {
            d.FileName = path;
            return true;
        });
        Main().Open1->trigger();
    }
    void Save() { QTest::keyClick(Keys(), Qt::Key_S, Qt::ControlModifier); }
    B Saved() { return BytesOf(Path(QStringLiteral("doc.txt"))); }

  private slots:
    void init() {
        QVERIFY(dir_.isValid());
        DocTitle.clear();
        DocPath.clear();
        DocModified = 0;
        seam_ = std::make_unique<ScriptedSeam>();
        forms_ = std::make_unique<QuilletForms>();
        Main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&Main()));
    }
    void cleanup() {
        QVERIFY2(seam_->Done(), qPrintable(seam_->Report()));
        forms_.reset();
        seam_.reset();
    }

    void filesRoundTrip_data() {
        QTest::addColumn<B>("file");
        QTest::addColumn<B>("saved");  // after an edit was typed and taken back
        const B utf8 = kUnicodeText.toUtf8();
        QTest::newRow("UTF-8") << utf8 << utf8;
        QTest::newRow("UTF-8 with a mark") << B("\xEF\xBB\xBF") + utf8 << B("\xEF\xBB\xBF") + utf8;
        QTest::newRow("ASCII") << B("plain text\n") << B("plain text\n");
        QTest::newRow("Windows-1252") << kFrench.repeated(20) << kFrench.repeated(20);
        const B stray = utf8 + B("one stray \xE9 byte\n") + utf8;
        QTest::newRow("UTF-8 with a stray byte") << stray << stray;
        QTest::newRow("UTF-16 LE") << Utf16(kUnicodeText, false) << Utf16(kUnicodeText, false);
        QTest::newRow("UTF-16 BE") << Utf16(kUnicodeText, true) << Utf16(kUnicodeText, true);
        QTest::newRow("NULs") << B("a\0b\0\n\0", 6) << B("a\0b\0\n\0", 6);
        QTest::newRow("CR LF") << B("\xC3\xA9\r\nx\r\n") << B("\xC3\xA9\r\nx\r\n");
        QTest::newRow("CR") << B("\xC3\xA9\rx\r") << B("\xC3\xA9\rx\r");
        QTest::newRow("mixed, LF most") << B("a\nb\r\nc\n\xC3\xA9") << B("a\nb\nc\n\xC3\xA9");
    }
    // Opened and saved unchanged gives the file; so does typing, taking the typing back
    // with Backspace, and saving.
    void filesRoundTrip() {
        QFETCH(B, file);
        QFETCH(B, saved);
        Open(file);
        Save();
        QCOMPARE(Saved(), saved);
        QTest::keyClick(Keys(), Qt::Key_End, Qt::ControlModifier);
        TypeCharactersIntoEditor(Main(), QStringLiteral("\u00E9\u4E2D\U0001F600"));
        QTest::keyClick(Keys(), Qt::Key_Return);
        QCOMPARE(DocModified, 1);
        for (int i = 0; i < 4; ++i) QTest::keyClick(Keys(), Qt::Key_Backspace);
        Save();
        QCOMPARE(Saved(), saved);
    }

    // Typed characters are saved as the document's encoding holds them.
    void typedCharactersGiveTheEncodingsBytes_data() {
        QTest::addColumn<B>("file");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<B>("saved");
        const B latin("caf\xE9\n");  // one accented letter, no UTF-8: Windows-1252
        QTest::newRow("e acute, UTF-8") << B("x") << QStringLiteral("\u00E9") << B("x\xC3\xA9");
        QTest::newRow("e acute, Windows-1252")
            << latin << QStringLiteral("\u00E9") << latin + B("\xE9");
        QTest::newRow("euro, Windows-1252")
            << latin << QStringLiteral("\u20AC") << latin + B("\x80");
        QTest::newRow("CJK, UTF-8") << B("x") << QStringLiteral("\u4E2D") << B("x\xE4\xB8\xAD");
        QTest::newRow("CJK, Windows-1252") << latin << QStringLiteral("\u4E2D") << latin + B("?");
        QTest::newRow("emoji, UTF-8")
            << B("x") << QStringLiteral("\U0001F600") << B("x\xF0\x9F\x98\x80");
        QTest::newRow("emoji, Windows-1252")
            << latin << QStringLiteral("\U0001F600") << latin + B("?");
        QTest::newRow("emoji, UTF-16 LE")
            << Utf16(QStringLiteral("x"), false) << QStringLiteral("\U0001F600")
            << Utf16(QStringLiteral("x\U0001F600"), false);
        QTest::newRow("u diaeresis, UTF-16 BE")
            << Utf16(QStringLiteral("x"), true) << QStringLiteral("\u00FC")
            << Utf16(QStringLiteral("x\u00FC"), true);
    }
    void typedCharactersGiveTheEncodingsBytes() {
        QFETCH(B, file);
        QFETCH(QString, typed);
        QFETCH(B, saved);
        Open(file);
        QTest::keyClick(Keys(), Qt::Key_End, Qt::ControlModifier);
        TypeCharactersIntoEditor(Main(), typed);
        Save();
        QCOMPARE(Saved(), saved);
    }

    // A new document is UTF-8 without a mark, its breaks LF; pasted text goes in whole.
    void newDocumentIsUtf8() {
        TypeCharactersIntoEditor(Main(), QStringLiteral("\u00E9"));
        QTest::keyClick(Keys(), Qt::Key_Return);
        QGuiApplication::clipboard()->setText(QStringLiteral("\u4E2D\U0001F600"));
        Main().Paste1->trigger();
        const QString path = Path(QStringLiteral("new.txt"));
        seam_->ExpectSaveDialog([path](TSaveDialog& d) {
            d.FileName = path;
            return true;
        });
        Main().SaveAs1->trigger();
        QCOMPARE(BytesOf(path), B("\xC3\xA9\n\xE4\xB8\xAD\xF0\x9F\x98\x80"));
    }

    // The arrow keys and Delete take whole characters as the user sees them; Backspace
    // takes one code point, as other Qt editors do.
    void caretMovesByWholeCharacters_data() {
        QTest::addColumn<B>("file");
        QTest::addColumn<int>("rights");  // Right presses from the start
        QTest::addColumn<int>("caret");
        using B = QByteArray;
        QTest::newRow("two-byte") << B("\xC3\xA9x") << 1 << 2;
        QTest::newRow("emoji") << B("\xF0\x9F\x98\x80x") << 1 << 4;
        QTest::newRow("e and a combining acute") << B("e\xCC\x81x") << 1 << 3;
        QTest::newRow("a flag (two regional indicators)")
            << B("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7x") << 1 << 8;
        // Enough valid characters for the file to be UTF-8 despite its stray byte.
        QTest::newRow("a stray byte is one") << B("\xC3\xA9").repeated(8) + B("\xE9x") << 9 << 17;
        QTest::newRow("CR LF is one") << B("\xC3\xA9\r\nx") << 2 << 4;
    }
    void caretMovesByWholeCharacters() {
        QFETCH(B, file);
        QFETCH(int, rights);
        QFETCH(int, caret);
        Open(file);
        for (int i = 0; i < rights; ++i) QTest::keyClick(Keys(), Qt::Key_Right);
        QCOMPARE(Main().RichEdit->SelStart(), caret);
        for (int i = 0; i < rights; ++i) QTest::keyClick(Keys(), Qt::Key_Left);
        QCOMPARE(Main().RichEdit->SelStart(), 0);
        QTest::keyClick(Keys(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(Keys(), Qt::Key_Delete);
        Main().RichEdit->SetSelStart(0);
        QCOMPARE(Main().RichEdit->Text().size(), file.size() - (rights == 1 ? caret : 2));
    }

    void backspaceTakesOneCodePoint() {
        Open(B("xe\xCC\x81"));
        QTest::keyClick(Keys(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(Keys(), Qt::Key_Backspace);
        QCOMPARE(Main().RichEdit->Text(), B("xe"));
    }

    // A position handed in the middle of a character moves to its start.
    void selectionNeverSplitsASequence() {
        Open(
            B("a\xE4\xB8\xAD"
              "b"));
        Main().RichEdit->SetSelStart(2);
        QCOMPARE(Main().RichEdit->SelStart(), 1);
        Main().RichEdit->SetSelStart(3);
        QCOMPARE(Main().RichEdit->SelStart(), 1);
    }

    // Find selects the whole of a found character, and Find Next goes on after it.
    void findSelectsWholeCharacters() {
        Open(B("caf\xC3\xA9 et caf\xC3\xA9"));
        const qsizetype found = Main().RichEdit->FindText(QStringLiteral("caf\u00E9"), 1, 100, 0);
        QCOMPARE(found, 9);
        QCOMPARE(Main().RichEdit->TextLengthOf(QStringLiteral("caf\u00E9")), 5);
        QCOMPARE(Main().RichEdit->FindText(QStringLiteral("CAF"), 0, 100, 0), 0);
        QCOMPARE(Main().RichEdit->FindText(QStringLiteral("\u00E9t"), 0, 100, 0), -1);
        // Whole word: the é is a letter, so "caf" is no whole word here.
        QCOMPARE(Main().RichEdit->FindText(QStringLiteral("caf"), 0, 100, stWholeWord), -1);
    }

    // Without Match case letters fold across Unicode in a UTF-8 file and in a UTF-16 one (held
    // as UTF-8); a Windows-1252 file folds by its code page.
    void findFoldsCaseInEveryEncoding_data() {
        QTest::addColumn<B>("file");
        QTest::addColumn<QString>("find");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("length");
        const QString text = QStringLiteral("x \u00C9T\u00C9 \u039F\u0394\u039F\u03A3 \u212A");
        QTest::newRow("UTF-8") << text.toUtf8() << QStringLiteral("\u00E9t\u00E9") << 2 << 5;
        QTest::newRow("UTF-8, final sigma")
            << text.toUtf8() << QStringLiteral("\u03BF\u03B4\u03BF\u03C2") << 8 << 8;
        QTest::newRow("UTF-16 LE")
            << Utf16(text, false) << QStringLiteral("\u00E9t\u00E9") << 2 << 5;
        QTest::newRow("UTF-16 BE, the Kelvin sign")
            << Utf16(text, true) << QStringLiteral("k") << 17 << 3;
        QTest::newRow("Windows-1252")
            << B("x \xC9T\xC9") << QStringLiteral("\u00E9t\u00E9") << 2 << 3;
    }
    void findFoldsCaseInEveryEncoding() {
        QFETCH(B, file);
        QFETCH(QString, find);
        QFETCH(int, found);
        QFETCH(int, length);
        Open(file);
        qsizetype matched = 0;
        QCOMPARE(Main().RichEdit->FindText(find, 0, Main().RichEdit->TextLength(), 0, &matched),
                 found);
        QCOMPARE(matched, length);
        QCOMPARE(Main().RichEdit->FindText(find, 0, Main().RichEdit->TextLength(), stMatchCase),
                 -1);
    }
};

QUILLET_TEST_MAIN(EncodingsTest)
#include "test_encodings.moc"
