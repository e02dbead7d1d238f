#pragma once

#include <QDialog>
#include <QList>
#include <QPageSize>

#include "platform/printing/Printer.h"

class QComboBox;
class QRadioButton;

// The printer-setup dialog: the printer, its paper and the orientation.
class PrinterSetupWindow : public QDialog {
  public:
    PrinterSetupWindow(const TPrinterDevice& device, QWidget* owner);

    // The settings as the dialog shows them.
    TPrinterDevice Chosen() const;

  private:
    // Fills the paper list with the printer's sizes and selects `wanted`, or the printer's
    // default size when it has no such paper.
    void ShowPapersOf(const QString& printer, const QPageSize& wanted);

    TPrinterDevice device_;
    QComboBox* printers_;
    QComboBox* papers_;
    QRadioButton* portrait_;
    QRadioButton* landscape_;
    QList<QPageSize> sizes_;
};
