#include "forms/main/MainUnit.h"

#include <QCloseEvent>

#include "document/TextFile.h"
#include "forms/CommandLine.h"
#include "forms/main/Stringslib.h"
#include "platform/shell/Application.h"
#include "platform/shell/Caption.h"

TMainForm* MainForm = nullptr;

TMainForm::TMainForm() : QMainWindow(nullptr) {
    // The settings step reaches the window through the global, so it is set first.
    MainForm = this;
    ComposeFromDefinition();
    BindHandlers();
    LoadSettings();
    // An error in the creation handler is shown, and construction goes on.
    Guarded([this] { OnCreate(); });
}

TMainForm::~TMainForm() {
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::OnCreate() {
    const QString argument = ParseCommandLine(Application->Arguments()).FileName;
    DocTitle = QStringLiteral("Noname.txt");
    DocLineBreak = LineBreak::Lf;
    DocEncoding = {};
    RichEdit->SetEncoding(DocEncoding.encoding);
    if (argument.isEmpty()) return;
    const DocumentText document = LoadDocumentFile(argument);
    RichEdit->SetEncoding(document.encoding.encoding);
    RichEdit->SetText(document.text);
    DocLineBreak = document.lineBreak;
    DocEncoding = document.encoding;
    DocTitle = StripDirectory(argument);
    // Kept as given: a relative name is resolved against the current folder at each save.
    DocPath = argument;
    SetCaption(*this, DocTitle);
}

void TMainForm::OnCloseQuery(bool& CanClose) {
    if (!CanDiscardChanges()) CanClose = false;
    // The settings are stored at every close query, also when the close is refused.
    SaveSettings();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Refused until the close query agrees; an error inside it leaves the window open.
    event->ignore();
    bool canClose = true;
    OnCloseQuery(canClose);
    if (canClose) {
        event->accept();
        Application->Terminate();
    }
}
