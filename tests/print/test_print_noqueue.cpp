// With no printer queue at all, File, Print and File, Print Setup show no dialog and say
// that there is no default printer; nothing reaches the spooler.
#include <QTemporaryDir>
#include <QTest>

#include "forms/main/Stringslib.h"
#include "platform/printing/Printer.h"
#include "tests/print/TestSpooler.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestMain.h"

class PrintNoQueueTest : public QObject {
    Q_OBJECT

    QTemporaryDir config_;
    std::unique_ptr<QuilletForms> forms_;
    TMainForm* w() { return forms_->main.get(); }

  private slots:
    void initTestCase() {
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        QVERIFY2(!qEnvironmentVariableIsEmpty("CUPS_SERVER"), "run through ctest");
    }
    void init() {
        forms_ = std::make_unique<QuilletForms>();
        w()->RichEdit->SetText("some text\r\n");
        DocTitle = QStringLiteral("Noname.txt");
    }
    void cleanup() { forms_.reset(); }

    void noDefaultPrinter_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("Print") << "Print1";
        QTest::newRow("toolbar Print") << "PrintBtn";
        QTest::newRow("Print Setup") << "PrintSetup1";
        QTest::newRow("Print, again") << "Print1";
    }
    void noDefaultPrinter() {
        QFETCH(QString, command);
        auto* action = w()->findChild<QAction*>(command);
        QVERIFY(action);
        ScriptedSeam seam;  // any dialog would be a prompt it does not expect
        seam.ExpectErrorBox(QStringLiteral("There is no default printer currently selected."));
        action->trigger();
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QVERIFY(!Printer()->Printing());
        QCOMPARE(TestSpooler::JobCount(), 0);
        QCOMPARE(w()->RichEdit->Text(), QByteArray("some text\r\n"));
    }

    // Printing straight from the editor meets the same answer.
    void editorPrintWithoutPrinter() {
        ScriptedSeam seam;
        seam.ExpectErrorBox(QStringLiteral("There is no default printer currently selected."));
        Guarded([this] { w()->RichEdit->Print(DocTitle); });
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QVERIFY(!Printer()->Printing());
    }
};

QUILLET_TEST_MAIN(PrintNoQueueTest)
#include "test_print_noqueue.moc"
