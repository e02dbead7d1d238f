#pragma once

#include <QString>

#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/printing/Printer.h"

class QWidget;

// The file, font, colour and print dialogs: each keeps its properties between uses, and
// Execute asks through the modal seam.
class TOpenDialog {
  public:
    QWidget* Owner = nullptr;
    QString Filter;       // "Description|pattern|Description|pattern..."
    int FilterIndex = 1;  // 1-based
    QString DefaultExt;   // given to a typed name that has none and does not exist
    // Where the dialog starts when FileName has no folder of its own.
    QString InitialDir;
    QString FileName;
    bool Execute();
};

class TSaveDialog : public TOpenDialog {
  public:
    bool Execute();
};

class TFontDialog {
  public:
    QWidget* Owner = nullptr;
    TFont Font;
    bool Execute();
};

class TColorDialog {
  public:
    QWidget* Owner = nullptr;
    TColor Color = clBlack;
    bool Execute();
};

// The print dialogs open on the current printer (the system default on first use; no
// default printer is an error and no dialog shows). OK makes the chosen printer and its
// settings current, and fails while a job is running.
class TPrintDialog {
  public:
    QWidget* Owner = nullptr;
    // The choice: the printer and its settings, the number of copies and collation. The
    // page range is always all pages.
    TPrinterDevice Device;
    int Copies = 1;
    bool Collate = false;
    bool Execute();
};

// Printer, paper and orientation.
class TPrinterSetupDialog {
  public:
    QWidget* Owner = nullptr;
    TPrinterDevice Device;
    bool Execute();
};

// The filter string as pairs of description and pattern, for a Qt file dialog:
// "Text Files|*.txt" gives "Text Files (*.txt)".
QStringList FilterToNameFilters(const QString& filter);
