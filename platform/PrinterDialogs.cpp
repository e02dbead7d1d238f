#include "platform/PrinterDialogs.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/Dialogs.h"

namespace {

QPrinter& CurrentPrinter() {
    static QPrinter printer;
    return printer;
}

}  // namespace

bool ExecutePrintDialog(TPrintDialog& d) {
    QPrintDialog dialog(&CurrentPrinter(), d.Owner);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted) return false;
    d.Copies = CurrentPrinter().copyCount();
    d.Collate = CurrentPrinter().collateCopies();
    return true;
}

bool ExecutePrinterSetupDialog(TPrinterSetupDialog& d) {
    QPageSetupDialog dialog(&CurrentPrinter(), d.Owner);
    return dialog.exec() == QDialog::Accepted;
}
