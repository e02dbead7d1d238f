/*
 * Carries the current printer's settings into a dialog and, once it is accepted, back to the
 * printer. The Execute methods fetch the device, go through the modal seam and then call
 * SetDevice; the free functions run the windows and write the choice into the dialog object. A
 * cancelled dialog returns false before SetDevice, so the printer keeps its settings.
 */
#include "platform/PrinterDialogs.h"

#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "platform/Dialogs.h"
#include "platform/ModalSeam.h"
#include "platform/Printer.h"
#include "platform/PrinterSetupWindow.h"

bool TPrintDialog::Execute() {
    TPrinter& printer = *Printer();
    Device = printer.Device();
    Copies = Device.Copies;
    Collate = Device.Collate;
    if (!ModalSeam().Execute(*this)) return false;
    // Copies and Collate of the dialog object override those inside Device; a count below 1
    // becomes 1.
    TPrinterDevice chosen = Device;
    chosen.Copies = std::max(Copies, 1);
    chosen.Collate = Collate;
    printer.SetDevice(chosen);
    return true;
}

bool TPrinterSetupDialog::Execute() {
    TPrinter& printer = *Printer();
    Device = printer.Device();
    if (!ModalSeam().Execute(*this)) return false;
    printer.SetDevice(Device);
    return true;
}

bool ExecutePrintDialog(TPrintDialog& d) {
    // A local QPrinter carries the settings through Qt's dialog and back.
    QPrinter printer(QPrinter::HighResolution);
    d.Device.ApplyTo(printer);
    printer.setCopyCount(std::max(d.Copies, 1));
    printer.setCollateCopies(d.Collate);
    QPrintDialog dialog(&printer, d.Owner);
    // Printer, properties, copies and collation; all pages, and no print-to-file.
    dialog.setOptions(QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    if (dialog.exec() != QDialog::Accepted) return false;
    d.Device = TPrinterDevice::FromQPrinter(printer);
    d.Copies = printer.copyCount();
    d.Collate = printer.collateCopies();
    return true;
}

bool ExecutePrinterSetupDialog(TPrinterSetupDialog& d) {
    PrinterSetupWindow window(d.Device, d.Owner);
    if (window.exec() != QDialog::Accepted) return false;
    d.Device = window.Chosen();
    return true;
}
