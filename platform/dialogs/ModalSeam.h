#pragma once

#include <QString>

class QWidget;
class TOpenDialog;
class TSaveDialog;
class TFontDialog;
class TColorDialog;
class TPrintDialog;
class TPrinterSetupDialog;

// Every modal question the editor asks passes through here. The real build answers with Qt
// dialogs; a test installs its own seam and answers from a script.
class TModalSeam {
  public:
    virtual ~TModalSeam() = default;
    virtual int MessageBox(QWidget* owner, const QString& text, const QString& caption,
                           unsigned style) = 0;
    virtual void MessageBeep(unsigned type) = 0;
    // Each returns true when the user accepted; the dialog's properties then hold the choice.
    virtual bool Execute(TOpenDialog& dialog) = 0;
    virtual bool Execute(TSaveDialog& dialog) = 0;
    virtual bool Execute(TFontDialog& dialog) = 0;
    virtual bool Execute(TColorDialog& dialog) = 0;
    virtual bool Execute(TPrintDialog& dialog) = 0;
    virtual bool Execute(TPrinterSetupDialog& dialog) = 0;
};

// The seam in force; the Qt one unless a test has installed another.
TModalSeam& ModalSeam();
// Installs a seam (nullptr restores the Qt one). The caller keeps ownership.
void SetModalSeam(TModalSeam* seam);
