#pragma once

#include <QMainWindow>

#include "platform/Dialogs.h"
#include "platform/FindDialog.h"
#include "platform/ImageList.h"
#include "ui_MainForm.h"

class QLabel;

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

    // The close query: CanClose arrives true and comes back false to refuse the close.
    void OnCloseQuery(bool& CanClose);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Construction, in order: components from the definition, the settings, then OnCreate.
    void ComposeFromDefinition();
    void LoadSettings();
    void OnCreate();

    void BindHandlers();

    QLabel* statusText_ = nullptr;
};

extern TMainForm* MainForm;
