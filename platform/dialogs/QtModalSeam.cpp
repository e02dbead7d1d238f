#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/FontDialogWindow.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/dialogs/ModalSeam.h"
#include "platform/files/FileNames.h"
#include "platform/printing/PrinterDialogs.h"

namespace {

QMessageBox::Icon IconOfStyle(unsigned style) {
    switch (style & 0xF0) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int result;
};

std::vector<ButtonChoice> ButtonsOfStyle(unsigned style) {
    switch (style & 0xF) {
        case MB_OKCANCEL:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, IDYES},
                    {QMessageBox::No, IDNO},
                    {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNO:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        default:
            return {{QMessageBox::Ok, IDOK}};
    }
}

// Esc and the close box give Cancel where there is one, otherwise the only button.
int EscapeResult(unsigned style) {
    switch (style & 0xF) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        default:
            return IDOK;
    }
}

QString DefaultSuffixOf(const QString& defaultExt) {
    QString suffix = defaultExt;
    if (suffix.startsWith(QLatin1String("*."))) suffix.remove(0, 2);
    if (suffix.startsWith(u'.')) suffix.remove(0, 1);
    return suffix.contains(u'*') ? QString() : suffix;
}

// The patterns of a Qt name filter, "Text Files (*.txt *.text)" giving *.txt and *.text.
QStringList PatternsOf(const QString& nameFilter) {
    const qsizetype open = nameFilter.lastIndexOf(u'(');
    const qsizetype close = nameFilter.lastIndexOf(u')');
    if (open < 0 || close < open) return {};
    return nameFilter.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts);
}

// "*.*" stands for every file, names without a dot too, but Qt's file list takes the pattern
// literally. While such a filter is chosen, the list is given "*" in its place; the filter
// keeps its caption.
void ListEveryFileForStarDotStar(QFileDialog& dialog) {
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (!files) return;
    const auto apply = [&dialog, files] {
        QStringList patterns = PatternsOf(dialog.selectedNameFilter());
        if (!patterns.contains(QLatin1String("*.*"))) return;
        for (QString& pattern : patterns) {
            if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
        }
        files->setNameFilters(patterns);
    };
    // Queued: the dialog sets the chosen filter's patterns first.
    QObject::connect(&dialog, &QFileDialog::filterSelected, files, apply, Qt::QueuedConnection);
    apply();
}

// A typed name is taken as typed when such a file exists; only a name that does not exist
// and has no extension of its own is given the default one. A name shown with U+FFFD for a
// stray byte exists when a file of the folder shows so.
QString WithDefaultExt(const QString& path, const QString& defaultExt) {
    const QString suffix = DefaultSuffixOf(defaultExt);
    const QFileInfo file(path);
    if (suffix.isEmpty() || FileNameExists(FindShownFile(path)) || file.fileName().contains(u'.'))
        return path;
    return path + u'.' + suffix;
}

bool RunFileDialog(TOpenDialog& d, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(d.Owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = FilterToNameFilters(d.Filter);
    dialog.setNameFilters(filters);
    if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[d.FilterIndex - 1]);
    }
    // A file name with a folder opens the dialog there; a bare one in InitialDir, if given,
    // else where the dialog was last.
    if (!d.InitialDir.isEmpty()) dialog.setDirectory(d.InitialDir);
    if (!d.FileName.isEmpty()) dialog.selectFile(d.FileName);
    ListEveryFileForStarDotStar(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    d.FileName = WithDefaultExt(dialog.selectedFiles().constFirst(), d.DefaultExt);
    d.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

// The parts of a message box that show no text of their own get a name for a screen reader:
// the icon says what kind of message it is.
void NameParts(QMessageBox& box, unsigned style) {
    if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
        const char* kind = nullptr;
        switch (IconOfStyle(style)) {
            case QMessageBox::Critical:
                kind = QT_TRANSLATE_NOOP("MessageBox", "Error");
                break;
            case QMessageBox::Question:
                kind = QT_TRANSLATE_NOOP("MessageBox", "Question");
                break;
            case QMessageBox::Warning:
                kind = QT_TRANSLATE_NOOP("MessageBox", "Warning");
                break;
            default:
                kind = QT_TRANSLATE_NOOP("MessageBox", "Information");
                break;
        }
        icon->setAccessibleName(QCoreApplication::translate("MessageBox", kind));
    }
    if (auto* buttons = box.findChild<QDialogButtonBox*>()) {
        buttons->setAccessibleName(QCoreApplication::translate("MessageBox", "Answers"));
    }
}

class QtModalSeam final : public TModalSeam {
  public:
    int MessageBox(QWidget* owner, const QString& text, const QString& caption,
                   unsigned style) override {
        QMessageBox box(IconOfStyle(style), caption, text, QMessageBox::NoButton, owner);
        // A message often carries a file name, which may look like markup: it is shown as
        // it is, never read as rich text (which could also load pictures it names).
        box.setTextFormat(Qt::PlainText);
        const auto choices = ButtonsOfStyle(style);
        for (const auto& c : choices) box.addButton(c.button);
        size_t defaultIndex = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
        if (defaultIndex >= choices.size()) defaultIndex = 0;
        box.setDefaultButton(choices[defaultIndex].button);
        NameParts(box, style);
        const int clicked = box.exec();
        for (const auto& c : choices) {
            if (clicked == c.button) return c.result;
        }
        return EscapeResult(style);
    }

    void MessageBeep(unsigned /*type*/) override { QApplication::beep(); }

    bool Execute(TOpenDialog& d) override { return RunFileDialog(d, QFileDialog::AcceptOpen); }
    bool Execute(TSaveDialog& d) override { return RunFileDialog(d, QFileDialog::AcceptSave); }

    bool Execute(TFontDialog& d) override {
        FontDialogWindow dialog(d.Font, d.Owner);
        if (dialog.exec() != QDialog::Accepted) return false;
        d.Font = dialog.Chosen();
        return true;
    }

    bool Execute(TColorDialog& d) override {
        QColorDialog dialog(ColorToQColor(d.Color), d.Owner);
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        if (dialog.exec() != QDialog::Accepted) return false;
        d.Color = QColorToColor(dialog.selectedColor());
        return true;
    }

    bool Execute(TPrintDialog& d) override { return ExecutePrintDialog(d); }
    bool Execute(TPrinterSetupDialog& d) override { return ExecutePrinterSetupDialog(d); }
};

QtModalSeam& QtSeam() {
    static QtModalSeam seam;
    return seam;
}

TModalSeam* g_seam = nullptr;

}  // namespace

TModalSeam& ModalSeam() { return g_seam ? *g_seam : QtSeam(); }
void SetModalSeam(TModalSeam* seam) { g_seam = seam; }

int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style) {
    // When the box closes, the window manager hands the focus to the box's owner; the window
    // that was active before it (a find dialog, say) is the one the user goes on in.
    const QPointer<QWidget> active = QApplication::activeWindow();
    // A file name in the text shows its stray bytes as U+FFFD.
    const int result =
        ModalSeam().MessageBox(owner, ShowStrayBytes(text), ShowStrayBytes(caption), style);
    if (active && active->isVisible() && QApplication::activeWindow() != active) {
        active->activateWindow();
    }
    return result;
}

void MessageBeep(unsigned type) { ModalSeam().MessageBeep(type); }
