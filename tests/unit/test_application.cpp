// The application shell: the error box, the title, start-up and its failures, and the
// close of the main window and of the dialogs.
#include <QCloseEvent>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <new>

#include "forms/Startup.h"
#include "platform/dialogs/MessageBox.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestMain.h"

namespace {

// Records every top-level window that is shown.
class ShowRecorder : public QObject {
  public:
    QStringList shown;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && w->isWindow()) shown << w->windowTitle();
        }
        return false;
    }
};

// While each form builds its components, records whether its global already refers to it.
class GlobalWhileBuilt : public QObject {
  public:
    QMap<QString, bool> seen;  // form's name: its global referred to it at its first child
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::ChildAdded || seen.contains(o->objectName())) return false;
        const QString name = o->objectName();
        if (name == u"MainForm"_qs) seen[name] = MainForm && o == MainForm;
        if (name == u"PrefsForm"_qs) seen[name] = PrefsForm && o == PrefsForm;
        if (name == u"AboutForm"_qs) seen[name] = AboutForm && o == AboutForm;
        return false;
    }
};

struct FailingForm : QWidget {
    FailingForm() {
        throw ERegistryException(QStringLiteral("Failed to get data for 'Window_Top'"));
    }
};

}  // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir config_;

  private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit()); }

    void errorBoxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Disk full"
                                << "Disk full.";
        QTest::newRow("digit") << "Error 42"
                               << "Error 42.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("bracket") << "Failed (x)"
                                 << "Failed (x)";
        QTest::newRow("exclamation") << "Stop!"
                                     << "Stop!";
        QTest::newRow("space") << "Trailing "
                               << "Trailing ";
        QTest::newRow("slash, above '.'") << "a/"
                                          << "a/.";
        QTest::newRow("quote") << "for 'x'"
                               << "for 'x'";
        QTest::newRow("high byte")
            << QString::fromUtf8("caf\u00e9") << QString::fromUtf8("caf\u00e9.");
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorBoxText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorBoxText(message), shown);
    }

    void title_data() {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "quillet"
                               << "Quillet";
        QTest::newRow("folder") << "/usr/bin/quillet"
                                << "Quillet";
        QTest::newRow("first dot") << "MY.TEXT.EDITOR"
                                   << "My";
        QTest::newRow("upper case") << "EDITOR.EXE"
                                    << "Editor";
        QTest::newRow("mixed") << "qUiLLeT"
                               << "Quillet";
    }
    void title() {
        QFETCH(QString, exe);
        QFETCH(QString, title);
        QCOMPARE(TitleFromExeName(exe), title);
    }

    void errorBoxShowsTitleStopIconAndOk() {
        ScriptedSeam seam;
        seam.ExpectMessageBox(QStringLiteral("Cannot open file x."), QStringLiteral("Quillet"),
                              MB_OK | MB_ICONSTOP, IDOK);
        Application->ShowException(EFOpenError(QStringLiteral("Cannot open file x")));
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    void abortIsSilent() {
        ScriptedSeam seam;
        Application->HandleException(EAbort());
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    // An error escaping an event handler ends that handler only; the loop goes on.
    void errorInHandlerIsShownAndLoopGoesOn() {
        ScriptedSeam seam;
        seam.ExpectErrorBox(QStringLiteral("Broken."));
        bool after = false;
        QTimer::singleShot(0, [] { throw EInvalidOperation(QStringLiteral("Broken")); });
        QTimer::singleShot(0, [&] { after = true; });
        QTRY_VERIFY(after);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    // Memory running out in a handler is an error box too, never the end of the program.
    void outOfMemoryInHandlerIsShownAndLoopGoesOn() {
        ScriptedSeam seam;
        seam.ExpectErrorBox(QStringLiteral("Out of memory."));
        bool after = false;
        QTimer::singleShot(0, [] { throw std::bad_alloc(); });
        QTimer::singleShot(0, [&] { after = true; });
        QTRY_VERIFY(after);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    // A form that fails to build ends start-up: the error box, exit code 0, no window.
    void failingConstructionShowsErrorAndShowsNoWindow() {
        ScriptedSeam seam;
        seam.ExpectErrorBox(QStringLiteral("Failed to get data for 'Window_Top'"));
        ShowRecorder recorder;
        qApp->installEventFilter(&recorder);
        FailingForm* failing = reinterpret_cast<FailingForm*>(1);
        const int code = Application->Start([&] {
            Application->CreateForm(MainForm);
            Application->CreateForm(failing);
        });
        qApp->removeEventFilter(&recorder);
        QCOMPARE(code, 0);
        QVERIFY(failing == nullptr);
        QVERIFY2(recorder.shown.isEmpty(), qPrintable(recorder.shown.join(u',')));
        QVERIFY(MainForm == nullptr);  // destroyed with the other forms
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    // The real start-up: three forms in order, the main window shown, exit code 0 on close.
    void startUpCreatesThreeFormsAndEndsOnClose() {
        ScriptedSeam seam;
        ShowRecorder recorder;
        qApp->installEventFilter(&recorder);
        QStringList created;
        QTimer::singleShot(0, [&] {
            QVERIFY(MainForm && PrefsForm && AboutForm);
            QVERIFY(MainForm->isVisible());
            QVERIFY(!PrefsForm->isVisible() && !AboutForm->isVisible());
            MainForm->close();
        });
        const int code = Application->Start([] { CreateQuilletForms(*Application); });
        qApp->removeEventFilter(&recorder);
        QCOMPARE(code, 0);
        QCOMPARE(recorder.shown, QStringList{QStringLiteral("Quillet v1.0")});
        QVERIFY(MainForm == nullptr && PrefsForm == nullptr && AboutForm == nullptr);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    // Each form's global refers to it before its constructor runs, so the constructor can
    // already be reached through it.
    void globalsAreSetBeforeEachConstructorRuns() {
        ScriptedSeam seam;
        GlobalWhileBuilt recorder;
        qApp->installEventFilter(&recorder);
        // Owned here, so a run that ends before its loop leaves no close behind for others.
        QTimer closer;
        closer.setSingleShot(true);
        connect(&closer, &QTimer::timeout, [] {
            if (MainForm) MainForm->close();
        });
        closer.start(0);
        const int code = Application->Start([] { CreateQuilletForms(*Application); });
        qApp->removeEventFilter(&recorder);
        QCOMPARE(code, 0);
        const QMap<QString, bool> want{
            {u"MainForm"_qs, true}, {u"PrefsForm"_qs, true}, {u"AboutForm"_qs, true}};
        QCOMPARE(recorder.seen, want);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    // Closing either dialog hides it and leaves the program running.
    void closingADialogLeavesTheProgramRunning() {
        QuilletForms forms;
        forms.main->show();
        bool quit = false;
        auto connection = connect(qApp, &QCoreApplication::aboutToQuit, [&] { quit = true; });
        for (QWidget* dialog :
             {static_cast<QWidget*>(forms.prefs.get()), static_cast<QWidget*>(forms.about.get())}) {
            dialog->show();
            QVERIFY(dialog->close());
            QVERIFY(!dialog->isVisible());
        }
        QCoreApplication::processEvents();
        QVERIFY(!quit);
        QVERIFY(forms.main->isVisible());
        disconnect(connection);
    }
};

QUILLET_TEST_MAIN(ApplicationTest)
#include "test_application.moc"
