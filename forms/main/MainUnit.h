#pragma once

#include <QMainWindow>
#include <memory>

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/FindDialog.h"
#include "platform/shell/ImageList.h"
#include "ui_MainForm.h"

class QLabel;
namespace recovery {
class JournalWriter;
}

// The main window. Its components come from its form definition and keep the names the
// handlers use; the handlers live in files by concern (file, edit, search, view, printing).
class TMainForm : public QMainWindow, public Ui::TMAINFORM {
  public:
    TMainForm();
    ~TMainForm() override;

    // Non-visual components.
    TOpenDialog OpenText;
    TSaveDialog SaveDialog;
    TFontDialog FontDialog;
    TColorDialog ColorPicker;
    TPrintDialog PrintDialog;
    TPrinterSetupDialog PrintSetupDialog;
    TFindDialog FindDialog;
    TReplaceDialog ReplaceDialog;
    TImageList ImageList1;

    // Preference flags, read and written by the preferences dialog too.
    bool IconToggle = true;
    bool DefaultEditor = false;
    bool Snap = true;
    bool WordWrap = true;

    // Handlers, each defined in the file of its concern: MainFileCommands.cpp,
    // MainEditCommands.cpp, MainSearch.cpp, MainViewCommands.cpp, MainPrinting.cpp.
    void Exit1Click();
    void Open1Click();
    void FontClick();
    void Print1Click();
    void PrintSetup1Click();
    void BackColorClick();
    void OnKeyDown(int key, Qt::KeyboardModifiers shift);
    void New1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void SelectAllBtnClick();
    // The close query: CanClose arrives true and comes back false to refuse the close.
    void OnCloseQuery(bool& CanClose);
    void OnSaveClick();
    void OnSaveAs();
    void ToolBarMenuClick();
    void Find1Click();
    void Replace1Click();
    void CloseToolBarBtnClick();
    void StatusBarMenuClick();
    void PrefsMenuClick();
    void AboutMenuClick();
    void OnFindCommand();
    void OnFindReplace();
    void OnReplaceCommand();
    void UndoMenuClick();
    // Every change of the editor's text.
    void RichEditChange();

    // The menu-icon rule: the menu shows ImageList1's pictures while IconToggle is true.
    void ApplyMenuIconRule();

    // Reads the file as the document, as Open and the command line do.
    void LoadDocument(const QString& path);

    // The recovery journal (MainRecovery.cpp). At start, before anything else: offers the
    // text that a copy which ended abnormally left unsaved; true when it came back.
    bool OfferRecoveredText();
    // SIGTERM or SIGHUP: the journal on disk, the settings stored, and the run ends.
    void OnTerminationSignal();
    // The session manager's log-off query; false refuses the log-off.
    bool OnLogOffQuery(bool mayInteract);
    // The journal in force, for tests; never null.
    recovery::JournalWriter& Journal() const { return *journal_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    bool AskSaveChanges();
    void SaveFile();
    void SaveFileAs();
    bool CanDiscardChanges();

    // Construction, in order: components from the definition, the settings, then OnCreate.
    void ComposeFromDefinition();
    void LoadSettings();
    void OnCreate();
    // Step 2 of the close query: all settings to the registry.
    void SaveSettings();
    // The toolbar and status bar shown or hidden, with their check marks and flags.
    void ShowToolBar(bool visible);
    void ShowStatusBar(bool visible);

    void BindHandlers();

    // The document now matches its file, or is new: no journal, and `text` is what the next
    // change is journaled against.
    void DocumentIsOnDisk(const QByteArray& text);
    void JournalEdit(int position, int removedLength, const QByteArray& inserted);
    // When the window becomes active: a file that another program changed is offered again.
    void CheckFileChangedOnDisk();
    void RememberFileStamp();

    QLabel* statusText_ = nullptr;
    std::unique_ptr<recovery::JournalWriter> journal_;
    QByteArray journalBase_;
    bool compactionDue_ = false;
    // Set where the run ends without a close (a signal, a log-off without questions): the
    // journal is left for the next start. Any other end removes it.
    bool keepJournal_ = false;
    // The file as it was last read or saved: size, modification time and identity.
    struct FileStamp {
        bool exists = false;
        qint64 size = 0, mtimeNs = 0, ctimeNs = 0;
        quint64 inode = 0, device = 0;
        bool operator==(const FileStamp&) const = default;
    } fileStamp_;
    bool askingAboutFile_ = false;
    static FileStamp StampOf(const QString& path);
};

extern TMainForm* MainForm;
