// The preferences dialog: its definition, opening, OK, the three ways to cancel, and
// Restore Defaults.
#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QToolBar>

#include "forms/main/Stringslib.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/shell/FormBounds.h"
#include "tests/support/FreshConfig.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestMain.h"

namespace {

// One value for each preference, in the order icon, defaultEditor, snap, wrap. The tests build it
// by position, so {true, false, true, true} means that only the default editor is off; a change in
// the field order would silently change the meaning of the rows. The defaulted comparison covers
// all four fields.
struct Flags {
    bool icon, defaultEditor, snap, wrap;
    bool operator==(const Flags&) const = default;
};

// Reads the values in force on the main window, while Boxes() reads what the dialog shows.
// Comparing the two tells whether a choice has been applied or is still pending.
Flags MainFlags() {
    return {MainForm->IconToggle, MainForm->DefaultEditor, MainForm->Snap, MainForm->WordWrap};
}
Flags Boxes() {
    return {PrefsForm->IconToggleCheck->isChecked(), PrefsForm->DefaultEditorCheck->isChecked(),
            PrefsForm->SnapCheck->isChecked(), PrefsForm->WordWrapCheck->isChecked()};
}
// Sets the fields alone. The menu pictures and the editor's wrapping are not touched here, which
// is why restoreDefaults() still expects icons in the menu after setting icon to false this way.
void SetMainFlags(const Flags& f) {
    MainForm->IconToggle = f.icon;
    MainForm->DefaultEditor = f.defaultEditor;
    MainForm->Snap = f.snap;
    MainForm->WordWrap = f.wrap;
}
void SetBoxes(const Flags& f) {
    PrefsForm->IconToggleCheck->setChecked(f.icon);
    PrefsForm->DefaultEditorCheck->setChecked(f.defaultEditor);
    PrefsForm->SnapCheck->setChecked(f.snap);
    PrefsForm->WordWrapCheck->setChecked(f.wrap);
}

const char* const kCaution = "This will erase all your previous settings.";

// One picture directly under a top-level menu gives true, so false means that not a single item
// there has one. Each action on the menu bar must own a menu, as menu() is dereferenced directly.
bool MenuShowsIcons() {
    for (QAction* top : MainForm->Menu->actions()) {
        for (QAction* item : top->menu()->actions()) {
            if (!item->icon().isNull()) return true;
        }
    }
    return false;
}

}  // namespace

class TestPrefs : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshConfig> config_;
    std::unique_ptr<ScriptedSeam> seam_;
    std::unique_ptr<QuilletForms> forms_;

  private slots:
    // Config, seam and forms are built in this order; cleanup() resets them in reverse, which lets
    // the forms go while the configuration and the seam still exist.
    void init() {
        config_ = std::make_unique<FreshConfig>();
        seam_ = std::make_unique<ScriptedSeam>();
        forms_ = std::make_unique<QuilletForms>();
        MainForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    }
    void cleanup() {
        // Asked before the resets because the seam must still exist to report. It runs after each
        // test, so an unmet expectation fails even a test whose own checks passed.
        QVERIFY2(seam_->Done(), qPrintable(seam_->Report()));
        forms_.reset();
        seam_.reset();
        config_.reset();
    }

    void definition() {
        TPrefsForm& p = *PrefsForm;
        QCOMPARE(p.windowTitle(), u"Preferences"_qs);
        QCOMPARE(p.size(), QSize(226, 253));
        QCOMPARE(p.minimumSize(), p.maximumSize());  // fixed size
        QVERIFY(p.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(p.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(p.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!p.isModal());
        QCOMPARE(p.font().family(), u"MS Sans Serif"_qs);
        struct Control {
            QWidget* widget;
            QString caption;
            QRect geometry;
            bool hidden;
        };
        const QList<Control> controls = {
            {p.IconToggleCheck, u"Use icons in menu"_qs, {16, 16, 113, 17}, false},
            {p.WordWrapCheck, u"Use Word Wrap"_qs, {16, 40, 97, 17}, false},
            {p.SnapCheck, u"Snap To Width"_qs, {16, 88, 97, 17}, true},
            {p.DefaultEditorCheck, u"Default text editor"_qs, {16, 112, 113, 17}, true},
            {p.RevertDefaultBtn, u"Restore Defaults"_qs, {8, 176, 113, 25}, false},
            {p.Bevel1, QString(), {9, 208, 209, 9}, false},
            {p.OkBtn, u"OK"_qs, {32, 224, 75, 25}, false},
            {p.CancelBtn, u"Cancel"_qs, {120, 224, 75, 25}, false},
        };
        for (const Control& c : controls) {
            if (qobject_cast<QCheckBox*>(c.widget)) {
                // A box may be wider where the stand-in face is wider: its caption fits.
                QCOMPARE(c.widget->pos(), c.geometry.topLeft());
                QCOMPARE(c.widget->height(), c.geometry.height());
                // The exact width is left open, but bounded on both sides. A box at x 16 in the
                // 226 pixel wide dialog may be at most 210 wide, since right() is then 16 + 210 -
                // 1 = 225, still below 226.
                QVERIFY(c.widget->width() >= c.geometry.width());
                QVERIFY(c.widget->width() >= c.widget->sizeHint().width());
                QVERIFY(c.widget->geometry().right() < PrefsForm->width());
            } else {
                QCOMPARE(c.widget->geometry(), c.geometry);
            }
            // isHidden() is true only for a widget hidden by itself. isVisible() would not do, as
            // it is false for every child while the dialog is closed.
            QCOMPARE(c.widget->isHidden(), c.hidden);
            if (auto* b = qobject_cast<QAbstractButton*>(c.widget)) QCOMPARE(b->text(), c.caption);
        }
        QVERIFY(p.OkBtn->isDefault());
        QVERIFY(!p.OkBtn->icon().isNull());
        QVERIFY(!p.CancelBtn->icon().isNull());
        QVERIFY(!p.RevertDefaultBtn->icon().isNull());
        // The tab order of the definition.
        const QList<QWidget*> order = {p.IconToggleCheck, p.WordWrapCheck, p.RevertDefaultBtn,
                                       p.OkBtn,           p.CancelBtn,     p.DefaultEditorCheck,
                                       p.SnapCheck};
        // Seven entries make six neighbouring pairs; the step from the last back to the first is
        // not compared. The chain ignores visibility, so the hidden boxes have their place in it.
        for (qsizetype i = 0; i + 1 < order.size(); ++i) {
            QWidget* next = order[i]->nextInFocusChain();
            while (next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
            QCOMPARE(next, order[i + 1]);
        }
        // As the user meets it: the hidden boxes are passed over.
        MainForm->PrefsMenu->trigger();
        p.activateWindow();
        // Only the active window has a focus widget, so without this wait focusWidget() below
        // could still be null or belong to the main window.
        QVERIFY(QTest::qWaitForWindowActive(&p));
        p.IconToggleCheck->setFocus();
        // The casts give the list one element type, so pointers to different widget classes can
        // share it. The last entry is the starting box again, so the walk also proves that Tab
        // wraps around.
        for (QWidget* w :
             {static_cast<QWidget*>(p.WordWrapCheck), static_cast<QWidget*>(p.RevertDefaultBtn),
              static_cast<QWidget*>(p.OkBtn), static_cast<QWidget*>(p.CancelBtn),
              static_cast<QWidget*>(p.IconToggleCheck)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), w);
        }
    }

    void openingFillsTheBoxesAndPlacesTheDialog_data() {
        QTest::addColumn<Flags>("flags");
        QTest::addColumn<bool>("fromToolbar");
        QTest::newRow("defaults, menu") << Flags{true, false, true, true} << false;
        QTest::newRow("all off, toolbar") << Flags{false, false, false, false} << true;
        QTest::newRow("all on, menu") << Flags{true, true, true, true} << false;
        QTest::newRow("mixed, toolbar") << Flags{false, true, false, true} << true;
    }
    void openingFillsTheBoxesAndPlacesTheDialog() {
        QFETCH(Flags, flags);
        QFETCH(bool, fromToolbar);
        // The starting point for the position check below: the dialog is expected 100 pixels right
        // of and below the main window, so 174 and 131 become 274 and 231.
        QCOMPARE(FormBounds(*MainForm).topLeft(), QPoint(174, 131));
        SetMainFlags(flags);
        // Each box starts as the opposite of its flag. A box that opening failed to fill would
        // then differ in the comparison, whichever row is running.
        SetBoxes({!flags.icon, !flags.defaultEditor, !flags.snap, !flags.wrap});
        (fromToolbar ? MainForm->PropertiesBtn : MainForm->PrefsMenu)->trigger();
        QVERIFY(PrefsForm->isVisible());
        QVERIFY(Boxes() == flags);
        QCOMPARE(FormBounds(*PrefsForm).topLeft(), QPoint(274, 231));
        QVERIFY(MainForm->isVisible());  // modeless: the main window stays usable
    }

    // The dialog is still open at the second trigger, and OK was not pressed. WordWrap on the main
    // window is therefore still set and checks the box again, and the position follows the moved
    // main window: 50 + 100 and 60 + 100.
    void reopeningRefillsAndMovesBack() {
        MainForm->PrefsMenu->trigger();
        PrefsForm->WordWrapCheck->setChecked(false);
        PrefsForm->move(500, 400);
        SetFormBounds(*MainForm, QRect(50, 60, 500, 515));
        MainForm->PrefsMenu->trigger();
        QVERIFY(PrefsForm->WordWrapCheck->isChecked());
        QCOMPARE(FormBounds(*PrefsForm).topLeft(), QPoint(150, 160));
    }

    void okApplies_data() {
        QTest::addColumn<Flags>("boxes");
        QTest::newRow("no icons") << Flags{false, false, true, true};
        QTest::newRow("no wrap") << Flags{true, false, true, false};
        QTest::newRow("hidden flags only through the boxes") << Flags{true, true, false, true};
        QTest::newRow("all off") << Flags{false, false, false, false};
    }
    // Follows one OK through its stages: the fields, the menu and the editor change at once, the
    // stored configuration only after the close query.
    void okApplies() {
        QFETCH(Flags, boxes);
        MainForm->PrefsMenu->trigger();
        SetBoxes(boxes);
        QTest::mouseClick(PrefsForm->OkBtn, Qt::LeftButton);
        QVERIFY(!PrefsForm->isVisible());
        QVERIFY(MainFlags() == boxes);
        QCOMPARE(MenuShowsIcons(), boxes.icon);
        QCOMPARE(MainForm->RichEdit->WordWrap(), boxes.wrap);
        // The toolbar keeps its pictures whatever the menu does.
        QVERIFY(!MainForm->NewBtn->icon().isNull());
        QVERIFY(!MainForm->CloseToolBarBtn->icon().isNull());
        // The registry learns of it at the next close query.
        QVERIFY(config_->HiveBytes().contains("\"IconToggle\"=dword:00000001\n"));
        bool canClose = false;
        MainForm->OnCloseQuery(canClose);
        const QByteArray hive = config_->HiveBytes();
        // The flag supplies the eighth digit: with icon false the searched text ends in 00000000,
        // with true in 00000001.
        QVERIFY(hive.contains("\"IconToggle\"=dword:0000000" + QByteArray::number(boxes.icon)));
        QVERIFY(hive.contains("\"DefaultEditor\"=dword:0000000" +
                              QByteArray::number(boxes.defaultEditor)));
        QVERIFY(hive.contains("\"Snap\"=dword:0000000" + QByteArray::number(boxes.snap)));
        QVERIFY(hive.contains("\"WordWrap\"=dword:0000000" + QByteArray::number(boxes.wrap)));
    }

    // Two rounds of OK are needed, because the first has to take the pictures away before the
    // second can show that they return. The reopening between them also shows that the cleared box
    // was kept.
    void iconsComeBackWithOk() {
        MainForm->PrefsMenu->trigger();
        PrefsForm->IconToggleCheck->setChecked(false);
        QTest::mouseClick(PrefsForm->OkBtn, Qt::LeftButton);
        QVERIFY(!MenuShowsIcons());
        MainForm->PrefsMenu->trigger();
        QVERIFY(!PrefsForm->IconToggleCheck->isChecked());
        PrefsForm->IconToggleCheck->setChecked(true);
        QTest::mouseClick(PrefsForm->OkBtn, Qt::LeftButton);
        QVERIFY(MenuShowsIcons());
        QVERIFY(!MainForm->New1->icon().isNull());
    }

    void cancelDropsTheBoxes_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("Cancel button") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }
    void cancelDropsTheBoxes() {
        QFETCH(int, way);
        const Flags before = MainFlags();
        MainForm->PrefsMenu->trigger();
        PrefsForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(PrefsForm));
        // The opposite of the defaults in restoreDefaults_data() in all four fields, so a single
        // box that slipped through would break the comparison with before.
        SetBoxes({false, true, false, false});
        if (way == 0) QTest::mouseClick(PrefsForm->CancelBtn, Qt::LeftButton);
        if (way == 1) QTest::keyClick(PrefsForm->WordWrapCheck, Qt::Key_Escape);
        if (way == 2) QVERIFY(PrefsForm->close());
        QVERIFY(!PrefsForm->isVisible());
        QVERIFY(MainFlags() == before);
        QVERIFY(MenuShowsIcons());
        QVERIFY(MainForm->RichEdit->WordWrap());
        MainForm->PrefsMenu->trigger();
        QVERIFY(Boxes() == before);
        QVERIFY(MainForm->isVisible());  // closing the dialog never ends the program
    }

    // Space and Return go to the same box with different results: Space toggles it and leaves the
    // dialog open, Return closes the dialog. WordWrap being false afterwards tells that this was
    // OK and not a cancel.
    void enterOnACheckBoxPressesOk() {
        MainForm->PrefsMenu->trigger();
        PrefsForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(PrefsForm));
        PrefsForm->WordWrapCheck->setFocus();
        QTest::keyClick(PrefsForm->WordWrapCheck, Qt::Key_Space);  // unchecks it
        QVERIFY(PrefsForm->isVisible());
        QTest::keyClick(PrefsForm->WordWrapCheck, Qt::Key_Return);
        QVERIFY(!PrefsForm->isVisible());
        QVERIFY(!MainForm->WordWrap);
        QVERIFY(!MainForm->RichEdit->WordWrap());
    }

    void restoreDefaults_data() {
        QTest::addColumn<int>("answer");   // to the CAUTION box
        QTest::addColumn<bool>("thenOk");  // on the dialog afterwards
        QTest::addColumn<Flags>("boxesAfter");
        QTest::addColumn<Flags>("flagsAfter");
        // Differs from defaults in every field, so the boxes can tell a restore from no change,
        // and the fields tell whether OK followed.
        const Flags start{false, true, false, false};
        const Flags defaults{true, false, true, true};
        QTest::newRow("box Cancel") << int{IDCANCEL} << false << start << start;
        QTest::newRow("box OK, dialog Cancel") << int{IDOK} << false << defaults << start;
        QTest::newRow("box OK, dialog OK") << int{IDOK} << true << defaults << defaults;
    }
    void restoreDefaults() {
        QFETCH(int, answer);
        QFETCH(bool, thenOk);
        QFETCH(Flags, boxesAfter);
        QFETCH(Flags, flagsAfter);
        const Flags start{false, true, false, false};
        SetMainFlags(start);
        MainForm->RichEdit->SetColor(0x00112233);
        const QRect bounds = FormBounds(*MainForm);
        // Read from the editor and not from start.wrap, because SetMainFlags() changes only the
        // field. After a cancel the editor has to be just as it was here.
        const bool wrapping = MainForm->RichEdit->WordWrap();
        const QByteArray hive = config_->HiveBytes();
        MainForm->PrefsMenu->trigger();
        // Has to be scripted before the click, as the box is raised and answered while
        // mouseClick() is still running.
        seam_->ExpectMessageBox(QString::fromLatin1(kCaution), u"CAUTION"_qs,
                                MB_OKCANCEL | MB_ICONINFORMATION, answer);
        QCOMPARE(unsigned{MB_OKCANCEL | MB_ICONINFORMATION}, 0x41u);
        QTest::mouseClick(PrefsForm->RevertDefaultBtn, Qt::LeftButton);
        QVERIFY2(seam_->Done(), qPrintable(seam_->Report()));
        QVERIFY(Boxes() == boxesAfter);
        // Only the boxes: the dialog stays open and nothing else changes.
        QVERIFY(PrefsForm->isVisible());
        QVERIFY(MainFlags() == start);
        QCOMPARE(MainForm->RichEdit->Color(), TColor{0x00112233});
        QCOMPARE(FormBounds(*MainForm), bounds);
        QCOMPARE(config_->HiveBytes(), hive);
        QTest::mouseClick(thenOk ? PrefsForm->OkBtn : PrefsForm->CancelBtn, Qt::LeftButton);
        QVERIFY(MainFlags() == flagsAfter);
        QCOMPARE(MainForm->RichEdit->WordWrap(), thenOk ? flagsAfter.wrap : wrapping);
        QCOMPARE(MenuShowsIcons(), thenOk ? flagsAfter.icon : true);
    }

    // Leaves the dialog open with its boxes opposite to the flags and then stores the
    // configuration. Had the boxes been stored, IconToggle would read 0, DefaultEditor 1 and
    // WordWrap 0. The toolbar is switched off first, so that its 0 proves that the close query
    // wrote the current state.
    void closeQueryStoresFlagsNotBoxes() {
        MainForm->PrefsMenu->trigger();
        SetBoxes({false, true, false, false});
        // The main window goes on working while the dialog is shown.
        MainForm->ToolBarMenu->trigger();
        QVERIFY(!ToolBarVisible);
        bool canClose = false;
        MainForm->OnCloseQuery(canClose);
        const QByteArray hive = config_->HiveBytes();
        QVERIFY(hive.contains("\"ToolBar\"=dword:00000000\n"));
        QVERIFY(hive.contains("\"IconToggle\"=dword:00000001\n"));
        QVERIFY(hive.contains("\"DefaultEditor\"=dword:00000000\n"));
        QVERIFY(hive.contains("\"WordWrap\"=dword:00000001\n"));
    }
};

QUILLET_TEST_MAIN(TestPrefs)
#include "test_prefs.moc"
