// File, Print and File, Print Setup against a real private spooler with two PDF queues,
// TestPDF (the default) and OtherPDF: what reaches the spooler, page by page.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "forms/main/Stringslib.h"
#include "platform/printing/Printer.h"
#include "tests/print/TestSpooler.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestMain.h"

namespace {

const QString kDefaultQueue = QStringLiteral("TestPDF");
const QString kOtherQueue = QStringLiteral("OtherPDF");
constexpr TColor kRed = 0x0000FF;  // 0x00BBGGRR
constexpr TColor kBlue = 0xFF0000;

// "Line 001 ..." to "Line <count> ...", CR LF after each.
QByteArray NumberedLines(int count, const QByteArray& tail = " the quick brown fox") {
    QByteArray text;
    for (int i = 1; i <= count; ++i) {
        text += "Line " + QByteArray::number(i).rightJustified(3, '0') + tail + "\r\n";
    }
    return text;
}

// `count` lines of `tail`, each after a run of one more 'x' than the line before (up to 29,
// then again from none), so the place where a line wraps moves along the tail.
QByteArray ShiftedLines(int count, const QByteArray& tail) {
    QByteArray text;
    for (int i = 0; i < count; ++i) text += QByteArray(i % 30, 'x') + tail + "\r\n";
    return text;
}

TFont Mono(int size) { return TFont{QStringLiteral("Liberation Mono"), size, clWindowText, 0}; }

// The text lines of a PDF, without blank ones and trailing spaces.
QStringList TextLines(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && trimmed != QLatin1String("\f")) lines << trimmed;
    }
    return lines;
}

// The rows of every page as a Qt text document lays the text out for the current printer:
// the printable area at the printer's resolution, the font, tab stops 80 screen pixels
// apart, long lines broken at a word or else anywhere, and a row that does not fit moved to
// the top of the next page. Each row with its white space collapsed, blank rows left out.
QList<QStringList> DocumentPages(const QByteArray& text, const TFont& font) {
    QPrinter printer(QPrinter::HighResolution);
    Printer()->Device().ApplyTo(printer);
    constexpr int kTwips = 1440;
    const qreal width = static_cast<double>(printer.width() * kTwips / printer.logicalDpiX()) *
                        printer.logicalDpiX() / kTwips;
    const qreal height = static_cast<double>(printer.height() * kTwips / printer.logicalDpiY()) *
                         printer.logicalDpiY() / kTwips;
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&printer);
    doc.setDefaultFont(font.ToQFont());
    doc.setDocumentMargin(0);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(80);
    doc.setDefaultTextOption(option);
    doc.setPlainText(QString::fromLatin1(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    doc.setPageSize(QSizeF(width, height));
    QList<QStringList> pages(doc.pageCount());
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const qreal top = doc.documentLayout()->blockBoundingRect(block).top();
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const auto page = static_cast<qsizetype>((top + line.y() + 0.5) / height);
            const QString row = block.text().mid(line.textStart(), line.textLength()).simplified();
            if (!row.isEmpty()) pages[page] << row;
        }
    }
    return pages;
}

// The smallest rectangle that holds every inked pixel of a picture: one that is far from
// white in any of red, green and blue.
QRect InkBounds(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (std::min({qRed(row[x]), qGreen(row[x]), qBlue(row[x])}) >= 128) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

class PrintTest : public QObject {
    Q_OBJECT

    QTemporaryDir config_;
    std::unique_ptr<QuilletForms> forms_;
    TPrinterDevice default_;
    QString titleAtStart_;  // the document's title as the window was made
    TMainForm* w() { return forms_->main.get(); }

    // The job the last command made: there must be exactly one more than `before`.
    bool NextJob(int before, TestSpooler::LoggedJob& job) {
        if (!TestSpooler::WaitForLoggedJobs(before + 1)) return false;
        const auto log = TestSpooler::PageLog();
        if (log.size() != before + 1) return false;
        job = log.back();
        return true;
    }

    // File, Print with OK in the dialog, as it was preset.
    void PrintWithOk(ScriptedSeam& seam) {
        seam.ExpectPrintDialog([](TPrintDialog&) { return true; });
        w()->Print1->trigger();
    }

  private slots:
    void initTestCase() {
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        QVERIFY2(!qEnvironmentVariableIsEmpty("CUPS_SERVER"), "run through ctest");
        // The first need chooses the system's default printer, once for the whole run.
        default_ = Printer()->Device();
        QCOMPARE(default_.Name, kDefaultQueue);
        QVERIFY(TestSpooler::Admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), kOtherQueue}));
        const QString later = Printer()->Device().Name;
        QVERIFY(
            TestSpooler::Admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), kDefaultQueue}));
        QCOMPARE(later, kDefaultQueue);
    }

    void init() {
        DocTitle.clear();
        DocModified = 0;
        forms_ = std::make_unique<QuilletForms>();
        titleAtStart_ = DocTitle;
        w()->RichEdit->SetFont(Mono(10));
        DocTitle = QStringLiteral("Noname.txt");
    }

    void cleanup() {
        forms_.reset();
        QVERIFY(!Printer()->Printing());
        QCOMPARE(Printer()->PageNumber(), 0);
        Printer()->SetDevice(default_);
    }

    // Ctrl+P: one job titled with the document's title, two pages, the editor's text on them
    // line by line with nothing lost or repeated where the page turns.
    void twoPagesAreOneJob() {
        ScriptedSeam seam;
        const QByteArray text = NumberedLines(100);
        w()->RichEdit->SetText(text);
        DocTitle = QStringLiteral("letter.txt");
        const int before = TestSpooler::PageLog().size();
        w()->show();
        w()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w()));
        w()->RichEdit->setFocus();
        seam.ExpectPrintDialog([](TPrintDialog& d) {
            // Opens on the current printer, one copy.
            return d.Device.Name == kDefaultQueue && d.Copies == 1;
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));

        TestSpooler::LoggedJob job;
        QVERIFY(NextJob(before, job));
        QCOMPARE(job.printer, kDefaultQueue);
        QCOMPARE(job.name, QStringLiteral("letter.txt"));
        QCOMPARE(job.sheets, 2);
        const QString pdf = TestSpooler::OutputOf(kDefaultQueue);
        const auto info = TestSpooler::Info(pdf);
        QCOMPARE(info.pages, 2);
        QCOMPARE(info.title, QStringLiteral("letter.txt"));
        QVERIFY2(info.pageSize.contains(QLatin1String("A4")), qPrintable(info.pageSize));

        const QStringList page1 = TextLines(TestSpooler::Text(pdf, 1, 1));
        const QStringList page2 = TextLines(TestSpooler::Text(pdf, 2, 2));
        QVERIFY(page1.size() > 40);
        QCOMPARE(page1.size() + page2.size(), 100);
        QCOMPARE(page1 + page2,
                 QString::fromLatin1(text).split(QLatin1String("\r\n"), Qt::SkipEmptyParts));
        // Printing changes nothing in the document.
        QCOMPARE(w()->RichEdit->Text(), text);
        QCOMPARE(DocModified, 1);  // by the Ctrl key, which went down in the editor
        QCOMPARE(DocTitle, QStringLiteral("letter.txt"));
    }

    // The job's name is the title's first 31 characters; the toolbar button prints too.
    void jobNameIsTheTitle_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("never saved") << "Noname.txt"
                                     << "Noname.txt";
        QTest::newRow("after New") << "Unknown.txt"
                                   << "Unknown.txt";
        QTest::newRow("31 characters") << "abcdefghijklmnopqrstuvwxyz01.tx"
                                       << "abcdefghijklmnopqrstuvwxyz01.tx";
        QTest::newRow("32 characters") << "abcdefghijklmnopqrstuvwxyz012.tx"
                                       << "abcdefghijklmnopqrstuvwxyz012.t";
        QTest::newRow("long, with spaces") << "Minutes of the meeting of the committee.txt"
                                           << "Minutes of the meeting of the c";
        QTest::newRow("accents") << QString::fromUtf8("Café résumé.txt")
                                 << QString::fromUtf8("Café résumé.txt");
    }
    void jobNameIsTheTitle() {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        ScriptedSeam seam;
        w()->RichEdit->SetText("one line\r\n");
        DocTitle = title;
        const int before = TestSpooler::PageLog().size();
        seam.ExpectPrintDialog([](TPrintDialog&) { return true; });
        w()->PrintBtn->trigger();
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        TestSpooler::LoggedJob job;
        QVERIFY(NextJob(before, job));
        QCOMPARE(job.name, expected);
        QCOMPARE(TestSpooler::Info(TestSpooler::OutputOf(kDefaultQueue)).title, expected);
    }

    // The titles the document commands give: a window never saved or opened, and New.
    void documentCommandsTitleTheJob() {
        QCOMPARE(titleAtStart_, QStringLiteral("Noname.txt"));
        ScriptedSeam seam;
        DocTitle = titleAtStart_;
        for (const QString& expected :
             {QStringLiteral("Noname.txt"), QStringLiteral("Unknown.txt")}) {
            if (expected == QLatin1String("Unknown.txt")) w()->New1->trigger();
            QCOMPARE(DocTitle, expected);
            const int before = TestSpooler::PageLog().size();
            PrintWithOk(seam);
            TestSpooler::LoggedJob job;
            QVERIFY(NextJob(before, job));
            QCOMPARE(job.name, expected);
        }
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    void emptyDocumentIsOneEmptyPage() {
        ScriptedSeam seam;
        const int before = TestSpooler::PageLog().size();
        PrintWithOk(seam);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        TestSpooler::LoggedJob job;
        QVERIFY(NextJob(before, job));
        QCOMPARE(job.sheets, 1);
        const QString pdf = TestSpooler::OutputOf(kDefaultQueue);
        QCOMPARE(TestSpooler::Info(pdf).pages, 1);
        QCOMPARE(TextLines(TestSpooler::Text(pdf, 1, 1)), QStringList());
        QVERIFY(InkBounds(TestSpooler::Picture(pdf, 1, 36)).isNull());
    }

    // The same text takes more pages in a larger font, and a change of font shows in the
    // next printout.
    void largerFontTakesMorePages() {
        ScriptedSeam seam;
        w()->RichEdit->SetText(NumberedLines(100));
        int pages[2] = {0, 0};
        const int sizes[2] = {10, 20};
        for (int i = 0; i < 2; ++i) {
            w()->RichEdit->SetFont(Mono(sizes[i]));
            const int before = TestSpooler::PageLog().size();
            PrintWithOk(seam);
            TestSpooler::LoggedJob job;
            QVERIFY(NextJob(before, job));
            pages[i] = TestSpooler::Info(TestSpooler::OutputOf(kDefaultQueue)).pages;
            QCOMPARE(job.sheets, pages[i]);
        }
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(pages[0], 2);
        QVERIFY2(pages[1] >= 2 * pages[0] - 1, qPrintable(QString::number(pages[1])));
    }

    // The page is filled to the printable area, no margins of our own, in the editor's font.
    void pageIsFilledToThePrintableArea() {
        ScriptedSeam seam;
        // Lines longer than the page wrap; many more lines than fit.
        w()->RichEdit->SetText(NumberedLines(200, " " + QByteArray(150, 'W')));
        w()->RichEdit->SetFont(TFont{QStringLiteral("Liberation Serif"), 12, clWindowText, 0});
        const int before = TestSpooler::PageLog().size();
        PrintWithOk(seam);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        TestSpooler::LoggedJob job;
        QVERIFY(NextJob(before, job));
        const QString pdf = TestSpooler::OutputOf(kDefaultQueue);
        QVERIFY(TestSpooler::Fonts(pdf).join(u' ').contains(QLatin1String("LiberationSerif")));

        // At 72 dpi one pixel is one point. The printer's printable area on A4 (595 x 842)
        // leaves 18 points left and right and 36 at the top and bottom.
        const QImage page = TestSpooler::Picture(pdf, 1, 72);
        QCOMPARE(page.size(), QSize(595, 842));
        if (qEnvironmentVariableIsSet("QUILLET_PRINT_PICTURE")) {
            page.save(qEnvironmentVariable("QUILLET_PRINT_PICTURE"));
        }
        const QRect ink = InkBounds(page);
        QVERIFY2(ink.left() >= 18 && ink.left() <= 20, qPrintable(QString::number(ink.left())));
        QVERIFY2(ink.top() >= 36 && ink.top() <= 42, qPrintable(QString::number(ink.top())));
        // Within one character of the right edge, and one line of the bottom.
        QVERIFY2(ink.right() <= 577 && ink.right() >= 577 - 12,
                 qPrintable(QString::number(ink.right())));
        QVERIFY2(ink.bottom() <= 806 && ink.bottom() >= 806 - 16,
                 qPrintable(QString::number(ink.bottom())));
    }

    // The pages hold the rows a Qt text document gives the text on this printer: the same
    // page count, and the same rows on each page, in short lines, lines wrapped at spaces, at
    // hyphens and anywhere, large type and with tabs.
    void pagesFollowTheDocumentLayout_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<TFont>("font");
        const QByteArray words = " the quick brown fox jumps over the lazy dog,";
        QTest::newRow("short lines, monospace") << NumberedLines(150) << Mono(10);
        QTest::newRow("wrapped at words, serif")
            << NumberedLines(60, words + words + words + words)
            << TFont{QStringLiteral("Liberation Serif"), 12, clWindowText, 0};
        QTest::newRow("wrapped anywhere, serif")
            << NumberedLines(40, " " + QByteArray(150, 'W'))
            << TFont{QStringLiteral("Liberation Serif"), 12, clWindowText, 0};
        QTest::newRow("large bold sans")
            << NumberedLines(30) << TFont{QStringLiteral("Liberation Sans"), 36, kRed, fsBold};
        QTest::newRow("long hyphenated words, serif")
            << ShiftedLines(60, QByteArray("well-known-state-of-the-art-").repeated(6))
            << TFont{QStringLiteral("Liberation Serif"), 12, clWindowText, 0};
        QTest::newRow("hyphens and punctuation, monospace")
            << ShiftedLines(120,
                            " well-known so-called x-ray; one/two (three) [four] {five} "
                            "1-2-3 -- end-to-end e-mail and/or 12:30 a+b=c $5.00 50% #tag")
            << Mono(10);
        QTest::newRow("tabs") << NumberedLines(80, "\tone\ttwo\t\tthree" + words + words)
                              << Mono(12);
    }
    void pagesFollowTheDocumentLayout() {
        QFETCH(QByteArray, text);
        QFETCH(TFont, font);
        ScriptedSeam seam;
        w()->RichEdit->SetText(text);
        w()->RichEdit->SetFont(font);
        const QList<QStringList> expected = DocumentPages(text, font);
        QVERIFY(expected.size() > 1);
        const int before = TestSpooler::PageLog().size();
        PrintWithOk(seam);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        TestSpooler::LoggedJob job;
        QVERIFY(NextJob(before, job));
        QCOMPARE(job.sheets, expected.size());
        const QString pdf = TestSpooler::OutputOf(kDefaultQueue);
        QCOMPARE(TestSpooler::Info(pdf).pages, expected.size());
        // The printable area: text clipped away outside it does not show.
        const QRect area = Printer()->Device().Layout.paintRectPoints();
        for (int page = 1; page <= expected.size(); ++page) {
            QStringList rows;
            for (const QString& row : TextLines(TestSpooler::TextWithin(pdf, page, area))) {
                rows << row.simplified();
            }
            QCOMPARE(rows, expected[page - 1]);
        }
    }

    // Face, size, style and colour of the editor's font all reach the paper; the
    // editor's background colour does not.
    void fontStyleAndColourReachThePage() {
        ScriptedSeam seam;
        w()->RichEdit->SetText("Red and bold\r\n");
        w()->RichEdit->SetFont(TFont{QStringLiteral("Liberation Sans"), 36, kRed, fsBold});
        w()->RichEdit->SetColor(kBlue);
        const int before = TestSpooler::PageLog().size();
        PrintWithOk(seam);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        TestSpooler::LoggedJob job;
        QVERIFY(NextJob(before, job));
        const QString pdf = TestSpooler::OutputOf(kDefaultQueue);
        const QString fonts = TestSpooler::Fonts(pdf).join(u' ');
        QVERIFY2(fonts.contains(QLatin1String("LiberationSans-Bold")), qPrintable(fonts));
        const QImage page = TestSpooler::Picture(pdf, 1, 72);
        int red = 0, blue = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
                if (c.blue() > 200 && c.red() < 60 && c.green() < 60) ++blue;
            }
        }
        QVERIFY2(red > 500, qPrintable(QString::number(red)));
        QCOMPARE(blue, 0);
        // 36 points tall, one line: the ink is about that high, not a 12-point line.
        const QRect ink = InkBounds(page);
        QVERIFY2(ink.height() >= 25 && ink.height() <= 40,
                 qPrintable(QString::number(ink.height())));
    }

    // Three copies chosen in the dialog reach the spooler's job: the text is laid out once.
    void threeCopiesReachTheJob() {
        ScriptedSeam seam;
        w()->RichEdit->SetText(NumberedLines(3));
        const int before = TestSpooler::PageLog().size();
        seam.ExpectPrintDialog([](TPrintDialog& d) {
            d.Copies = 3;
            return true;
        });
        w()->Print1->trigger();
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        TestSpooler::LoggedJob job;
        QVERIFY(NextJob(before, job));
        QCOMPARE(job.copies, 3);
        QCOMPARE(job.sheets, 3);
        QCOMPARE(TestSpooler::Info(TestSpooler::OutputOf(kDefaultQueue)).pages, 3);
        // The printer keeps the copy count for the next print.
        QCOMPARE(Printer()->Device().Copies, 3);
    }

    // Cancel prints nothing and leaves the current printer as it was, whatever was picked.
    void cancelPrintsNothing() {
        ScriptedSeam seam;
        w()->RichEdit->SetText(NumberedLines(3));
        const int jobs = TestSpooler::JobCount();
        seam.ExpectPrintDialog([](TPrintDialog& d) {
            d.Device.Name = kOtherQueue;
            d.Copies = 5;
            return false;
        });
        w()->Print1->trigger();
        seam.ExpectPrinterSetupDialog([](TPrinterSetupDialog& d) {
            d.Device.Name = kOtherQueue;
            return false;
        });
        w()->PrintSetup1->trigger();
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(TestSpooler::JobCount(), jobs);
        QCOMPARE(Printer()->Device().Name, kDefaultQueue);
        QCOMPARE(Printer()->Device().Copies, 1);
    }

    // A printer chosen in Print Setup is where the print dialog opens next, and where the
    // job goes, with the paper and orientation chosen; it stays current for later prints.
    void setupChoiceIsUsedByTheNextPrint() {
        ScriptedSeam seam;
        w()->RichEdit->SetText(NumberedLines(3));
        seam.ExpectPrinterSetupDialog([](TPrinterSetupDialog& d) {
            if (d.Device.Name != kDefaultQueue) return false;
            d.Device.Name = kOtherQueue;
            d.Device.Layout =
                QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF());
            return true;
        });
        w()->PrintSetup1->trigger();
        for (int round = 0; round < 2; ++round) {
            const int before = TestSpooler::PageLog().size();
            QString openedOn;
            seam.ExpectPrintDialog([&openedOn](TPrintDialog& d) {
                openedOn = d.Device.Name;
                return true;
            });
            w()->Print1->trigger();
            QCOMPARE(openedOn, kOtherQueue);
            TestSpooler::LoggedJob job;
            QVERIFY(NextJob(before, job));
            QCOMPARE(job.printer, kOtherQueue);
            // A5 paper, the text turned to run along its long edge.
            const QString pdf = TestSpooler::OutputOf(kOtherQueue);
            const auto info = TestSpooler::Info(pdf);
            QVERIFY2(info.pageSize.contains(QLatin1String("(A5)")), qPrintable(info.pageSize));
            const QRect ink = InkBounds(TestSpooler::Picture(pdf, 1, 72));
            QVERIFY2(ink.height() > 2 * ink.width(),
                     qPrintable(QStringLiteral("%1 x %2").arg(ink.width()).arg(ink.height())));
        }
        // Choosing the other printer in the print dialog makes it current for later.
        seam.ExpectPrintDialog([](TPrintDialog& d) {
            d.Device.Name = kDefaultQueue;
            return true;
        });
        const int before = TestSpooler::PageLog().size();
        w()->Print1->trigger();
        TestSpooler::LoggedJob job;
        QVERIFY(NextJob(before, job));
        QCOMPARE(job.printer, kDefaultQueue);
        QCOMPARE(Printer()->Device().Name, kDefaultQueue);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    // A printer the spooler does not have: choosing it is "not supported"; it is current
    // all the same, so the next job cannot start on it and nothing goes elsewhere.
    void unknownPrinterIsReported() {
        ScriptedSeam seam;
        w()->RichEdit->SetText(NumberedLines(3));
        const int jobs = TestSpooler::JobCount();
        seam.ExpectPrintDialog([](TPrintDialog& d) {
            d.Device.Name = QStringLiteral("Ghost");
            return true;
        });
        seam.ExpectErrorBox(QStringLiteral("Operation not supported on selected printer."));
        w()->Print1->trigger();
        QCOMPARE(Printer()->Device().Name, QStringLiteral("Ghost"));
        seam.ExpectErrorBox(QStringLiteral("Printer selected is not valid."));
        Guarded([this] { w()->RichEdit->Print(QStringLiteral("ghost.txt")); });
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QVERIFY(!Printer()->Printing());
        QCOMPARE(TestSpooler::JobCount(), jobs);
    }

    // Between pages the window's events run; a Print started then, from the menu or
    // directly, fails with "Printing in progress", and the running job goes on unharmed.
    void printInsidePrintIsRefused_data() {
        QTest::addColumn<QString>("inner");
        QTest::newRow("File, Print") << "Print1";
        QTest::newRow("File, Print Setup") << "PrintSetup1";
        QTest::newRow("editor's Print") << "";
    }
    void printInsidePrintIsRefused() {
        QFETCH(QString, inner);
        ScriptedSeam seam;
        w()->RichEdit->SetText(NumberedLines(150));
        DocTitle = QStringLiteral("outer.txt");
        const int before = TestSpooler::PageLog().size();
        bool printing = false;
        int pageNumber = 0;
        seam.ExpectPrintDialog([](TPrintDialog&) { return true; });
        if (inner == QLatin1String("Print1")) {
            seam.ExpectPrintDialog([](TPrintDialog&) { return true; });
        } else if (inner == QLatin1String("PrintSetup1")) {
            seam.ExpectPrinterSetupDialog([](TPrinterSetupDialog& d) {
                d.Device.Name = kOtherQueue;
                return true;
            });
        }
        seam.ExpectErrorBox(QStringLiteral("Printing in progress."));
        QTimer::singleShot(0, this, [&] {
            printing = Printer()->Printing();
            pageNumber = Printer()->PageNumber();
            if (inner.isEmpty()) {
                Guarded([this] { w()->RichEdit->Print(QStringLiteral("inner.txt")); });
            } else {
                w()->findChild<QAction*>(inner)->trigger();
            }
        });
        w()->Print1->trigger();
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QVERIFY(printing);
        QCOMPARE(pageNumber, 2);
        TestSpooler::LoggedJob job;
        QVERIFY(NextJob(before, job));
        QCOMPARE(job.name, QStringLiteral("outer.txt"));
        QCOMPARE(job.printer, kDefaultQueue);
        QCOMPARE(job.sheets, 3);
        QCOMPARE(TestSpooler::PageLog().size(), before + 1);
        // The refused choice was not applied.
        QCOMPARE(Printer()->Device().Name, kDefaultQueue);
    }

    // The spooler stops taking jobs while one is being drawn: the job is abandoned and
    // reported, never as a success, and the printer is idle again, so the next print works.
    void jobRefusedMidwayLeavesLaterPrintsWorking() {
        ScriptedSeam seam;
        w()->RichEdit->SetText(NumberedLines(150));
        DocTitle = QStringLiteral("refused.txt");
        const int jobs = TestSpooler::JobCount();
        bool rejected = false;
        QTimer::singleShot(0, this, [&] {
            rejected = TestSpooler::Admin(QStringLiteral("cupsreject"), {kDefaultQueue});
        });
        seam.ExpectPrintDialog([](TPrintDialog&) { return true; });
        seam.ExpectErrorBox(
            QStringLiteral("The printer did not accept the job: Destination \"TestPDF\" is not "
                           "accepting jobs."));
        w()->Print1->trigger();
        const bool accepted = TestSpooler::Admin(QStringLiteral("cupsaccept"), {kDefaultQueue});
        QVERIFY(rejected);
        QVERIFY(accepted);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QVERIFY(!Printer()->Printing());
        QCOMPARE(Printer()->PageNumber(), 0);
        QCOMPARE(TestSpooler::JobCount(), jobs);

        DocTitle = QStringLiteral("after.txt");
        const int before = TestSpooler::PageLog().size();
        PrintWithOk(seam);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        TestSpooler::LoggedJob job;
        QVERIFY(NextJob(before, job));
        QCOMPARE(job.name, QStringLiteral("after.txt"));
        QCOMPARE(job.sheets, 3);
    }

    // A job abandoned half-way reaches no one, and the printer takes the next job at once.
    void abandonedJobLeavesThePrinterIdle() {
        TPrinter& printer = *Printer();
        const int jobs = TestSpooler::JobCount();
        printer.Title = QStringLiteral("abandoned");
        printer.BeginDoc();
        QVERIFY(printer.Printing());
        QCOMPARE(printer.PageNumber(), 1);
        printer.NewPage();
        QCOMPARE(printer.PageNumber(), 2);
        printer.Abort();
        QVERIFY(!printer.Printing());
        QCOMPARE(printer.PageNumber(), 0);
        QCOMPARE(TestSpooler::JobCount(), jobs);
        const int before = TestSpooler::PageLog().size();
        printer.Title = QStringLiteral("next");
        printer.BeginDoc();
        printer.EndDoc();
        TestSpooler::LoggedJob job;
        QVERIFY(NextJob(before, job));
        QCOMPARE(job.name, QStringLiteral("next"));
    }

    // The real Qt print dialog: the copies and the printer options chosen in it reach the job.
    void realPrintDialogCopies() {
        w()->RichEdit->SetText(NumberedLines(150));  // three pages
        const int before = TestSpooler::PageLog().size();
        bool sawDialog = false;
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            auto* copies = dialog->findChild<QSpinBox*>(QStringLiteral("copies"));
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            // The printers, and no print-to-file entry among them.
            sawDialog = copies && printers && printers->currentText() == kDefaultQueue &&
                        printers->count() == 2;
            // All pages, and no way to choose others.
            auto* all = dialog->findChild<QRadioButton*>(QStringLiteral("printAll"));
            auto* range = dialog->findChild<QWidget*>(QStringLiteral("gbPrintRange"));
            if (!all || !all->isChecked() || !range || range->isEnabled()) sawDialog = false;
            if (copies) copies->setValue(2);
            // Collated (the box starts clear), so the second sheet is the next page.
            auto* collate = dialog->findChild<QCheckBox*>(QStringLiteral("collate"));
            if (!collate || collate->isChecked()) sawDialog = false;
            if (collate) collate->setChecked(true);
            // One of the printer's own options: only the odd pages.
            auto* pageSet = dialog->findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
            if (!pageSet) sawDialog = false;
            if (pageSet) pageSet->setCurrentIndex(pageSet->findText(QStringLiteral("Odd Pages")));
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        w()->Print1->trigger();
        QVERIFY(sawDialog);
        TestSpooler::LoggedJob job;
        QVERIFY(NextJob(before, job));
        QCOMPARE(job.copies, 2);
        QCOMPARE(job.sheets, 4);
        const QString pdf = TestSpooler::OutputOf(kDefaultQueue);
        QCOMPARE(TestSpooler::Info(pdf).pages, 4);
        QVERIFY(TestSpooler::Text(pdf, 1, 1).contains(QLatin1String("Line 001")));
        QVERIFY(TestSpooler::Text(pdf, 2, 2).contains(QLatin1String("Line 150")));
        QVERIFY(!TestSpooler::Text(pdf, 1, 4).contains(QLatin1String("Line 100")));  // page 2
    }

    // The real Qt print dialog opens with collation off, and its printer properties show no
    // margin fields (nothing honours them; the paper size stays).
    void realPrintDialogStartsWithoutCollationOrMargins() {
        w()->RichEdit->SetText(NumberedLines(3));
        const int before = TestSpooler::PageLog().size();
        bool collateOff = false;
        bool sawProperties = false;
        bool marginsHidden = false;
        bool paperShown = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            auto* collate = dialog->findChild<QCheckBox*>(QStringLiteral("collate"));
            collateOff = collate && !collate->isChecked();
            auto* properties = dialog->findChild<QPushButton*>(QStringLiteral("properties"));
            if (properties) {
                QTimer::singleShot(0, this, [&, dialog] {
                    auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    if (!shown || shown == dialog) return;
                    sawProperties = true;
                    auto* top = shown->findChild<QDoubleSpinBox*>(QStringLiteral("topMargin"));
                    marginsHidden = top && !top->isVisibleTo(shown);
                    auto* paper = shown->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
                    paperShown = paper && paper->isVisibleTo(shown);
                    shown->reject();
                });
                properties->click();
            }
            dialog->reject();
        });
        w()->Print1->trigger();
        QVERIFY(collateOff);
        QVERIFY(sawProperties);
        QVERIFY(marginsHidden);
        QVERIFY(paperShown);
        QCOMPARE(TestSpooler::PageLog().size(), before);  // cancelled: nothing printed
    }

    // The real setup dialog: printer, paper and orientation, taken by the next print.
    void realSetupDialog() {
        w()->RichEdit->SetText(NumberedLines(3));
        bool sawDialog = false;
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            const auto combos = dialog->findChildren<QComboBox*>();
            sawDialog = dialog->windowTitle() == QLatin1String("Print Setup") &&
                        combos.size() == 2 && combos[0]->currentText() == kDefaultQueue;
            if (!sawDialog) return;
            if (qEnvironmentVariableIsSet("QUILLET_SETUP_PICTURE")) {
                dialog->grab().save(qEnvironmentVariable("QUILLET_SETUP_PICTURE"));
            }
            combos[0]->setCurrentText(kOtherQueue);
            combos[1]->setCurrentText(QPageSize(QPageSize::A5).name());
            for (auto* radio : dialog->findChildren<QRadioButton*>()) {
                if (radio->text().contains(QLatin1String("andscape"))) radio->setChecked(true);
            }
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        w()->PrintSetup1->trigger();
        QVERIFY(sawDialog);
        QCOMPARE(Printer()->Device().Name, kOtherQueue);
        QCOMPARE(Printer()->Device().Layout.orientation(), QPageLayout::Landscape);

        ScriptedSeam seam;
        const int before = TestSpooler::PageLog().size();
        PrintWithOk(seam);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        TestSpooler::LoggedJob job;
        QVERIFY(NextJob(before, job));
        QCOMPARE(job.printer, kOtherQueue);
        const auto info = TestSpooler::Info(TestSpooler::OutputOf(kOtherQueue));
        QVERIFY2(info.pageSize.contains(QLatin1String("A5")), qPrintable(info.pageSize));
    }
};

QUILLET_TEST_MAIN(PrintTest)
#include "test_print.moc"
