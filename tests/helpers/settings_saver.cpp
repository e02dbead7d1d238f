// A copy of the editor that saves its settings over and over: settings_saver ID COUNT.
// Each close query stores values that all carry the same tag, ID * 1000 + the save's number,
// so a test can tell whether a hive holds one whole save.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QRect>
#include <cstdio>
#include <cstdlib>

#include "forms/main/MainUnit.h"
#include "platform/dialogs/ModalSeam.h"
#include "platform/shell/Application.h"
#include "platform/shell/FormBounds.h"
#include "tests/support/QuilletForms.h"

namespace {

// No question may be asked here: any message box ends the program with its text.
class NoQuestions final : public TModalSeam {
  public:
    int MessageBox(QWidget*, const QString& text, const QString&, unsigned) override {
        std::fprintf(stderr, "settings_saver: unexpected message box: %s\n", qPrintable(text));
        std::exit(3);
    }
    void MessageBeep(unsigned) override {}
    bool Execute(TOpenDialog&) override { return false; }
    bool Execute(TSaveDialog&) override { return false; }
    bool Execute(TFontDialog&) override { return false; }
    bool Execute(TColorDialog&) override { return false; }
    bool Execute(TPrintDialog&) override { return false; }
    bool Execute(TPrinterSetupDialog&) override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int id = std::atoi(argv[1]);
    const int count = std::atoi(argv[2]);
    int appArgc = 1;
    char name[] = "quillet";
    char* appArgv[] = {name, nullptr};
    TApplication app(appArgc, appArgv);
    NoQuestions seam;
    SetModalSeam(&seam);
    QuilletForms forms;
    TMainForm& w = *forms.main;
    for (int k = 0; k < count; ++k) {
        const int tag = id * 1000 + k;
        SetFormBounds(w, QRect(tag, tag, tag, tag));
        w.RichEdit->SetColor(tag);
        w.RichEdit->SetFont(TFont{QStringLiteral("Saver %1").arg(tag), tag, tag, 0});
        QCloseEvent close;
        QCoreApplication::sendEvent(&w, &close);
        if (!close.isAccepted()) return 1;
    }
    return 0;
}
