// The view commands: font, background colour, the two bars and the room they leave, and the
// menu-icon rule.
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>

#include "forms/main/Stringslib.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/support/FreshConfig.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestMain.h"

namespace {

// The font that the first font dialog is expected to show. Its one user replaces clWindowText with
// clBlack before comparing, so only the name, size and style are taken from here.
const TFont kDefinitionFont{QStringLiteral("MS Sans Serif"), 8, clWindowText, 0};

// Shows the window and lets its layout settle, so that heights are real.
void ShowAndSettle(TMainForm& w) {
    w.show();
    // A failed QVERIFY returns from this helper only. The test is then marked as failed, but its
    // caller runs on.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Posted events, layout requests among them, are delivered first, and then whatever they cause
    // is processed. Heights read before this could still be the old ones.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// For each bar: shown, checked and flagged alike.
void VerifyBarInvariant(const TMainForm& w) {
    // isHidden() tells whether the bar itself was hidden, so the check also holds when the main
    // window is not on screen, which isVisible() would not allow.
    QCOMPARE(!w.ToolBar->isHidden(), ToolBarVisible);
    QCOMPARE(w.ToolBarMenu->isChecked(), ToolBarVisible);
    QCOMPARE(!w.StatusBar->isHidden(), StatusBarVisible);
    QCOMPARE(w.StatusBarMenu->isChecked(), StatusBarVisible);
}

}  // namespace

// Drives the view commands through their actions and compares the result in the widgets with the
// flags ToolBarVisible, StatusBarVisible and DocModified. Where a dialog is due, the test first
// queues its answer on a ScriptedSeam, then triggers the action, and at the end asks the seam
// whether every answer was used. A restart is played by destroying one QuilletForms and building
// another while config_ stays the same, so what the second one shows comes from the stored
// settings.
class TestViewCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshConfig> config_;

  private slots:
    // Qt Test calls this before each test function and each data row, and cleanup() after it.
    // Settings therefore carry over between the forms built within one test, but not from one test
    // or row to the next.
    void init() { config_ = std::make_unique<FreshConfig>(); }
    void cleanup() { config_.reset(); }

    void fontDialogStartsFromItsOwnFont() {
        ScriptedSeam seam;
        QuilletForms forms;
        TMainForm& w = *forms.main;
        // The editor has size 12 and the definition size 8, so the comparison below can tell which
        // of the two the dialog started from.
        QCOMPARE(w.RichEdit->Font().Size, 12);  // the editor shows another font
        const TFont chosen{QStringLiteral("Liberation Serif"), 15, 0x0000FF, fsBold};
        seam.ExpectFontDialog([&](TFontDialog& d) {
            // QCOMPARE contains a plain return, which does not compile in a lambda that returns
            // bool. The inner lambda returns void and gives it a place to return from.
            [&] {
                // The definition's font, in the editor's text colour as stored.
                TFont definition = kDefinitionFont;
                definition.Color = clBlack;
                QCOMPARE(d.Font, definition);
            }();
            d.Font = chosen;
            return true;
        });
        w.Font->trigger();
        QCOMPARE(w.RichEdit->Font(), chosen);  // bold at once
        // The next use starts from the font last confirmed, not from the editor's.
        w.RichEdit->SetFont(TFont{QStringLiteral("Liberation Mono"), 9, clBlack, 0});
        // Filled in by the script and compared after the trigger, out here where QCOMPARE may
        // return.
        TFont preset;
        seam.ExpectFontDialog([&](TFontDialog& d) {
            preset = d.Font;
            // This font is written into the dialog and then cancelled, so size 30 must not reach
            // the editor.
            d.Font = TFont{QStringLiteral("Liberation Sans"), 30, clBlack, 0};
            return false;  // Cancel
        });
        w.Font->trigger();
        QCOMPARE(preset, chosen);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(w.RichEdit->Font(), (TFont{QStringLiteral("Liberation Mono"), 9, clBlack, 0}));
        QCOMPARE(DocModified, 0);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    void colourDialogStartsFromItsOwnColour() {
        ScriptedSeam seam;
        QuilletForms forms;
        TMainForm& w = *forms.main;
        // Teal in the editor against black in the dialog shows that the dialog does not take its
        // start from the editor.
        QCOMPARE(w.RichEdit->Color(), clTeal);
        seam.ExpectColorDialog([&](TColorDialog& d) {
            [&] { QCOMPARE(d.Color, clBlack); }();
            d.Color = 0x00336699;
            return true;
        });
        w.BackColor->trigger();
        QCOMPARE(w.RichEdit->Color(), TColor{0x00336699});
        // Sets the editor apart from the confirmed colour, so the second dialog can show which one
        // it starts from: 0x00336699 is expected, not 0x00010203.
        w.RichEdit->SetColor(0x00010203);
        TColor preset = -1;
        seam.ExpectColorDialog([&](TColorDialog& d) {
            preset = d.Color;
            d.Color = 0x00FFFFFF;
            return false;
        });
        w.BackColor->trigger();
        QCOMPARE(preset, TColor{0x00336699});
        QCOMPARE(w.RichEdit->Color(), TColor{0x00010203});
        QCOMPARE(DocModified, 0);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    void ctrlBOpensTheColourDialog() {
        ScriptedSeam seam;
        QuilletForms forms;
        ShowAndSettle(*forms.main);
        forms.main->activateWindow();
        // Shortcuts are matched in the active window, so the key press must wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(forms.main.get()));
        seam.ExpectColorDialog([](TColorDialog& d) {
            d.Color = 0x00445566;
            return true;
        });
        QTest::keyClick(forms.main->RichEdit, Qt::Key_B, Qt::ControlModifier);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(forms.main->RichEdit->Color(), TColor{0x00445566});
        QCOMPARE(DocModified, 0);
    }

    void boldComesBackRegularAfterARestart() {
        const TFont chosen{QStringLiteral("Liberation Serif"), 15, 0x0000FF,
                           fsBold | fsItalic | fsUnderline};
        {
            ScriptedSeam seam;
            QuilletForms forms;
            seam.ExpectFontDialog([&](TFontDialog& d) {
                d.Font = chosen;
                return true;
            });
            forms.main->Font->trigger();
            QVERIFY(forms.main->RichEdit->Font().Style & fsBold);
            QVERIFY(forms.main->close());
            QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        }
        ScriptedSeam seam;
        QuilletForms forms;
        TFont regular = chosen;
        // Bold, italic and underline are all expected to be gone after the restart, while name,
        // size and colour must come back unchanged.
        regular.Style = 0;
        QCOMPARE(forms.main->RichEdit->Font(), regular);
    }

    // The text colour is chosen in the font dialog, which starts from the stored colour, so
    // it comes back after a restart and a later OK keeps it; a face name is cut to 31
    // characters at once, as the store cuts it.
    void theTextColourAndFaceRoundTrip_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<TColor>("colour");
        QTest::addColumn<QString>("wantFace");
        QTest::newRow("a colour") << "Liberation Serif" << TColor{0x0000FF} << "Liberation Serif";
        // 26 letters, 10 digits and 4 more letters make 40 characters. The first 31 are the
        // alphabet followed by 01234.
        const QString longFace = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd");
        QTest::newRow("a face of 40 characters")
            << longFace << TColor{0x00336699} << longFace.left(31);
    }
    void theTextColourAndFaceRoundTrip() {
        QFETCH(QString, face);
        QFETCH(TColor, colour);
        QFETCH(QString, wantFace);
        // Each run: the colour the dialog starts from, and what OK gives it.
        const auto run = [&](TColor preset, const std::function<void(TFont&)>& choose) {
            ScriptedSeam seam;
            QuilletForms forms;
            // A value that neither row expects, so a script that never ran fails the comparison
            // with preset.
            TColor seen = -1;
            seam.ExpectFontDialog([&](TFontDialog& d) {
                seen = d.Font.Color;
                choose(d.Font);
                return true;
            });
            forms.main->Font->trigger();
            QCOMPARE(seen, preset);
            // Checked before the window closes, so the cut to 31 characters must already have
            // happened on OK and not only on loading.
            QCOMPARE(forms.main->RichEdit->Font().Name, wantFace);
            QCOMPARE(forms.main->RichEdit->Font().Color, colour);
            QVERIFY(forms.main->close());
            QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        };
        // Nothing is stored yet, so the dialog must start from black.
        run(clBlack, [&](TFont& f) {
            f.Name = face;
            f.Color = colour;
        });
        // A new run: the same face chosen again, and the colour left as the dialog shows it.
        run(colour, [&](TFont& f) { f.Name = face; });
        // A third start without a dialog: face and colour must come from the store alone.
        ScriptedSeam seam;
        QuilletForms forms;
        QCOMPARE(forms.main->RichEdit->Font().Name, wantFace);
        QCOMPARE(forms.main->RichEdit->Font().Color, colour);
    }

    // The real font dialog offers underline, strike-out and the text colour; the colour
    // chosen in it reaches the editor.
    void theRealFontDialogOffersTheColour() {
        QuilletForms forms;
        TMainForm& w = *forms.main;
        bool effects = false;
        bool sawColourDialog = false;
        // Queued before the trigger, because trigger() blocks in the dialog's own event loop, and
        // the timer fires inside that loop. If no dialog is found, both flags stay false and the
        // checks after the trigger fail.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            const auto boxes = dialog->findChildren<QCheckBox*>();
            bool underline = false;
            bool strikeOut = false;
            for (QCheckBox* box : boxes) {
                // The ampersand that marks the shortcut letter is removed first, so "&Underline"
                // compares as "Underline".
                underline |= box->text().remove(u'&') == u"Underline"_qs;
                strikeOut |= box->text().remove(u'&') == u"Strikeout"_qs;
            }
            effects = underline && strikeOut;
            auto* colour = dialog->findChild<QPushButton*>(QStringLiteral("FontColorButton"));
            if (colour) {
                // Same order again: click() blocks while the colour picker is open, so the code
                // that answers the picker has to be queued first.
                QTimer::singleShot(0, this, [&, dialog] {
                    auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
                    if (!picker || picker == dialog) return;
                    sawColourDialog = picker->currentColor() == QColor(Qt::black);
                    picker->setCurrentColor(QColor(0x11, 0x22, 0x33));
                    picker->accept();
                });
                colour->click();
            }
            // Reached only after the picker has closed, so OK confirms the font together with the
            // new colour.
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        w.Font->trigger();
        QVERIFY(effects);
        QVERIFY(sawColourDialog);
        // TColor keeps red in the lowest byte: red 0x11, green 0x22 and blue 0x33 give 0x00332211.
        QCOMPARE(w.RichEdit->Font().Color, TColor{0x00332211});
        QCOMPARE(w.FontDialog.Font.Color, TColor{0x00332211});
    }

    void barTogglesGiveTheEditorTheirRoom() {
        ScriptedSeam seam;
        QuilletForms forms;
        TMainForm& w = *forms.main;
        ShowAndSettle(w);
        // The editor's height with both bars shown, which every later height is measured against.
        const int both = w.RichEdit->height();
        const int toolBar = w.ToolBar->height();
        const int statusBar = w.StatusBar->height();
        QCOMPARE(toolBar, 29);
        QCOMPARE(statusBar, 19);

        w.ToolBarMenu->trigger();
        Settle();
        VerifyBarInvariant(w);
        QVERIFY(!ToolBarVisible);
        QCOMPARE(w.RichEdit->height(), both + toolBar);

        w.StatusBarMenu->trigger();
        Settle();
        VerifyBarInvariant(w);
        QVERIFY(!StatusBarVisible);
        // Both bars are hidden now: 29 + 19 = 48.
        QCOMPARE(w.RichEdit->height(), both + 48);

        w.ToolBarMenu->trigger();
        Settle();
        VerifyBarInvariant(w);
        // The tool bar is back, so only the status bar's 19 pixels remain gained.
        QCOMPARE(w.RichEdit->height(), both + statusBar);

        w.StatusBarMenu->trigger();
        Settle();
        VerifyBarInvariant(w);
        QVERIFY(ToolBarVisible && StatusBarVisible);
        QCOMPARE(w.RichEdit->height(), both);
        QCOMPARE(DocModified, 0);
    }

    void closeButtonHidesTheToolBar() {
        ScriptedSeam seam;
        QuilletForms forms;
        TMainForm& w = *forms.main;
        ShowAndSettle(w);
        const int both = w.RichEdit->height();
        w.CloseToolBarBtn->trigger();
        Settle();
        VerifyBarInvariant(w);
        QVERIFY(!w.ToolBarMenu->isChecked());
        QCOMPARE(w.RichEdit->height(), both + 29);
        // "Toolbar" brings it back, checked.
        w.ToolBarMenu->trigger();
        Settle();
        VerifyBarInvariant(w);
        QVERIFY(w.ToolBarMenu->isChecked());
        QCOMPARE(w.RichEdit->height(), both);
    }

    void hiddenBarsAtLoad_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("taller");
        QTest::newRow("toolbar hidden") << QByteArray("\"ToolBar\"=dword:00000000\n") << 29;
        QTest::newRow("status bar hidden") << QByteArray("\"StatusBar\"=dword:00000000\n") << 19;
    }
    void hiddenBarsAtLoad() {
        QFETCH(QByteArray, line);
        QFETCH(int, taller);
        int shown = 0;
        {
            ScriptedSeam seam;
            QuilletForms forms;  // first run: both bars
            ShowAndSettle(*forms.main);
            shown = forms.main->RichEdit->height();
        }
        // The same key with one bar hidden.
        QByteArray text = config_->HiveBytes();
        // The name keeps its quotes, so the search matches a whole value name and not the tail of
        // a longer one.
        const QByteArray name = line.left(line.indexOf('='));
        const qsizetype at = text.indexOf(name);
        QVERIFY(at > 0);
        // Replaces the whole line, newline included. With a 25-byte line at offset 100 the newline
        // is at 124, and 124 + 1 - 100 = 25 bytes are exchanged.
        text.replace(at, text.indexOf('\n', at) + 1 - at, line);
        config_->WriteHive(text);
        ScriptedSeam seam;
        QuilletForms forms;
        ShowAndSettle(*forms.main);
        VerifyBarInvariant(*forms.main);
        QVERIFY(!ToolBarVisible || !StatusBarVisible);
        // The rows expect 29 and 19, so the height also tells which of the two bars is hidden.
        QCOMPARE(forms.main->RichEdit->height(), shown + taller);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    void viewCommandsNeverAskToSave() {
        ScriptedSeam seam;
        QuilletForms forms;
        TMainForm& w = *forms.main;
        seam.ExpectFontDialog([](TFontDialog&) { return true; });
        seam.ExpectColorDialog([](TColorDialog&) { return true; });
        w.Font->trigger();
        w.BackColor->trigger();
        w.ToolBarMenu->trigger();
        w.StatusBarMenu->trigger();
        // The menu command has already hidden the tool bar, so this also covers closing a bar that
        // is not shown.
        w.CloseToolBarBtn->trigger();
        QCOMPARE(DocModified, 0);
        QVERIFY(w.close());  // no save prompt: the seam would report it
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }
};

QUILLET_TEST_MAIN(TestViewCommands)
#include "test_view_commands.moc"
