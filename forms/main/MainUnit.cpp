#include "forms/main/MainUnit.h"

#include <QCloseEvent>

#include "document/TextFile.h"
#include "forms/CommandLine.h"
#include "forms/main/Stringslib.h"
#include "platform/shell/Application.h"
#include "recovery/JournalFolder.h"
#include "recovery/JournalWriter.h"

TMainForm* MainForm = nullptr;

TMainForm::TMainForm()
    : QMainWindow(nullptr),
      journal_(std::make_unique<recovery::JournalWriter>(recovery::JournalFolder())) {
    // The settings step reaches the window through the global, so it is set first.
    MainForm = this;
    ComposeFromDefinition();
    BindHandlers();
    LoadSettings();
    // An error in the creation handler is shown, and construction goes on.
    Guarded([this] { OnCreate(); });
}

TMainForm::~TMainForm() {
    // A run that ends without a close query leaves nothing to recover, unless a signal or
    // the session's end asked for the journal to stay.
    if (!keepJournal_) journal_->Discard();
    if (Application) {
        Application->OnTerminationSignal = nullptr;
        Application->OnLogOffQuery = nullptr;
    }
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::OnCreate() {
    const QString argument = ParseCommandLine(Application->Arguments()).FileName;
    // The title alone: the caption stays the window's own until a document is opened.
    DocTitle = QStringLiteral("Noname.txt");
    // A new document: LF breaks, UTF-8 without a mark.
    DocLineBreak = LineBreak::Lf;
    DocEncoding = {};
    RichEdit->SetEncoding(DocEncoding.encoding);
    // Text brought back is asked about before the named file replaces it.
    if (OfferRecoveredText() && (argument.isEmpty() || !CanDiscardChanges())) return;
    if (!argument.isEmpty()) LoadDocument(argument);
}

void TMainForm::OnCloseQuery(bool& CanClose) {
    if (!CanDiscardChanges()) CanClose = false;
    // The settings are stored at every close query, also when the close is refused.
    SaveSettings();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Refused until the close query agrees; an error inside it leaves the window open.
    event->ignore();
    // The session's end closes the window after its log-off query has run: asked once.
    if (sessionEnding_) {
        if (!keepJournal_) journal_->Discard();
        event->accept();
        Application->Terminate();
        return;
    }
    bool canClose = true;
    OnCloseQuery(canClose);
    if (canClose) {
        keepJournal_ = false;
        journal_->Discard();
        event->accept();
        Application->Terminate();
    }
}
