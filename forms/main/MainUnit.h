#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <memory>

#include "platform/LineBreaks.h"
#include "platform/TextEncoding.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/FindDialog.h"
#include "platform/editor/RichEdit.h"
#include "platform/shell/ImageList.h"

struct DocumentText;

class QLabel;
class QTimer;
namespace recovery {
class JournalWriter;
struct DocumentInfo;
}  // namespace recovery

// The main window. The frame (editor, bars, menus) comes from its form definition, the menu
// items and toolbar buttons from its command tables (MainCommands.cpp); the components keep
// the names the handlers use, and the handlers live in files by concern (file, edit, search,
// view, printing). The window owns every component.
class TMainForm : public QMainWindow {
  public:
    TMainForm();
    ~TMainForm() override;

    // The frame.
    TRichEdit* RichEdit = nullptr;
    QStatusBar* StatusBar = nullptr;
    QMenuBar* Menu = nullptr;
    QToolBar* ToolBar = nullptr;
    QMenu* File1 = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* SettingsMenu = nullptr;

    // The menu items, menu by menu; N1 to N8 are separators.
    QAction* New1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* N3 = nullptr;
    QAction* Save1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Print1 = nullptr;
    QAction* PrintSetup1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* UndoMenu = nullptr;
    QAction* N6 = nullptr;
    QAction* SelectAllBtn = nullptr;  // a menu item despite its name
    QAction* Cut1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* N5 = nullptr;
    QAction* Find1 = nullptr;
    QAction* Replace1 = nullptr;
    QAction* Font = nullptr;
    QAction* BackColor = nullptr;
    QAction* N4 = nullptr;
    QAction* ToolBarMenu = nullptr;
    QAction* StatusBarMenu = nullptr;
    QAction* N8 = nullptr;
    QAction* PrefsMenu = nullptr;
    QAction* AboutMenu = nullptr;

    // The toolbar's buttons, left to right; ToolButton1 to ToolButton8 are separators.
    QAction* NewBtn = nullptr;
    QAction* ToolButton4 = nullptr;
    QAction* ToolButton2 = nullptr;
    QAction* ToolButton3 = nullptr;
    QAction* ToolButton1 = nullptr;
    QAction* CutBtn = nullptr;
    QAction* CopyBtn = nullptr;
    QAction* PasteBtn = nullptr;
    QAction* ToolButton6 = nullptr;
    QAction* PrintBtn = nullptr;
    QAction* ToolButton5 = nullptr;
    QAction* PropertiesBtn = nullptr;
    QAction* ToolButton8 = nullptr;
    QAction* ToolButton7 = nullptr;
    QAction* CloseToolBarBtn = nullptr;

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
    // Files dropped on the window or the editor: the first is opened as Open opens a file,
    // with the save prompt first.
    void OpenDroppedFiles(const QStringList& files);

    // The menu-icon rule: the menu shows ImageList1's pictures while IconToggle is true.
    void ApplyMenuIconRule();

    // Reads the file as the document, as Open and the command line do.
    void LoadDocument(const QString& path);
    // Gives the editor the document's text, held whole or read in pages.
    void ShowDocumentText(DocumentText& document);
    // Says that the file a large document is read from was shortened by another program.
    void ReportSourceShortened();
    // How far a large file shown has been gone through, in the status bar until it is done.
    void ShowLoadProgress(qint64 done, qint64 total);
    // Says that the document's file could not be read in full.
    void ReportReadFailed();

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
    // Files dropped anywhere on the window; the editor hands over its own.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    bool AskSaveChanges();
    void SaveFile();
    void SaveFileAs();
    bool CanDiscardChanges();
    // Opens dropped files once the drop is over, so the drag's source is not held while the
    // save prompt or an error waits for the user.
    void DropFiles(const QStringList& files);

    // The document the window now holds: its path (empty for none), its title, which the
    // caption shows, and the breaks and encoding Save writes; the editor holds its text, and
    // it has no unsaved changes.
    void SetDocument(const QString& path, const QString& title, LineBreak lineBreak,
                     const TextEncoding::FileEncoding& encoding);

    // Construction, in order: components from the definition and the command tables, the
    // handlers bound, the settings, then OnCreate.
    void ComposeFromDefinition();
    void ComposeCommands();
    void LoadSettings();
    void OnCreate();
    // Step 2 of the close query: all settings to the registry.
    void SaveSettings();
    // The toolbar and status bar shown or hidden, with their check marks and flags.
    void ShowToolBar(bool visible);
    void ShowStatusBar(bool visible);

    void BindHandlers();

    // The document now matches its file, or is new: no journal until the next change.
    void DocumentIsOnDisk();
    // The document as its journal records it.
    recovery::DocumentInfo JournaledDocument() const;
    void JournalEdit(qsizetype position, qsizetype removedLength, const QByteArray& inserted);
    // When the window becomes active: a file that another program changed is offered again.
    void CheckFileChangedOnDisk();
    void RememberFileStamp();

    // The editor's font in the form definition, until the settings say otherwise.
    TFont definitionFont_;
    QLabel* statusText_ = nullptr;
    QLabel* loadProgress_ = nullptr;  // while a large file is gone through
    // The files of the last drop, and the timer that opens them once the drop is over.
    QStringList droppedFiles_;
    QTimer* dropTimer_ = nullptr;
    std::unique_ptr<recovery::JournalWriter> journal_;
    bool compactionDue_ = false;
    // Set where the run ends without a close (a signal, a log-off without questions): the
    // journal is left for the next start. Any other end removes it.
    bool keepJournal_ = false;
    // Set when the session's log-off query agreed, until the next edit: the close that ends
    // the session then asks nothing again.
    bool sessionEnding_ = false;
    // The file as it was last read or saved: size, modification time and identity.
    struct FileStamp {
        bool exists = false;
        qint64 size = 0, mtimeNs = 0, ctimeNs = 0;
        quint64 inode = 0, device = 0;
        bool operator==(const FileStamp&) const = default;
    } fileStamp_;
    bool askingAboutFile_ = false;
    // Set when the file could not be read in full, until it is saved or read again: a save
    // over it would lose what the editor could not read.
    bool readShort_ = false;
    // Whether a save over a file read short may go ahead: the user is asked first.
    bool ConfirmSaveOverShortRead();
    static FileStamp StampOf(const QString& path);
};

extern TMainForm* MainForm;
