#include "platform/printing/PrinterDialogs.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <algorithm>

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ModalSeam.h"
#include "platform/printing/Printer.h"
#include "platform/printing/PrinterSetupWindow.h"

bool TPrintDialog::Execute() {
    TPrinter& printer = *Printer();
    Device = printer.Device();
    Copies = Device.Copies;
    // Collation starts off and then keeps the user's last answer; the printer's own default
    // does not decide it.
    if (!ModalSeam().Execute(*this)) return false;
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

namespace {

// Qt's print dialog keeps its page-range box live whatever its options say. The range is
// always all pages here, so the box shows "All", disabled.
class AllPagesPrintDialog final : public QPrintDialog {
  public:
    using QPrintDialog::QPrintDialog;

    void setVisible(bool visible) override {
        QPrintDialog::setVisible(visible);
        if (!visible) return;
        if (auto* all = findChild<QRadioButton*>(QStringLiteral("printAll"))) {
            all->setChecked(true);
        }
        if (auto* range = findChild<QWidget*>(QStringLiteral("gbPrintRange"))) {
            range->setEnabled(false);
        }
    }
};

// Qt's printer properties offer page margins, which nothing here honours: the text fills
// the printable area. The margin fields are hidden wherever they show while the print dialog
// is open (the properties come in a window of their own, made when they are first asked for).
class HideMargins final : public QObject {
  public:
    HideMargins() { qApp->installEventFilter(this); }
    ~HideMargins() override { qApp->removeEventFilter(this); }
    HideMargins(const HideMargins&) = delete;
    HideMargins& operator=(const HideMargins&) = delete;

    static void In(QWidget& window) {
        if (auto* top = window.findChild<QDoubleSpinBox*>(QStringLiteral("topMargin"))) {
            if (QWidget* box = top->parentWidget()) box->hide();
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) In(*widget);
        }
        return false;
    }
};

// The printer options without any page range: every job prints all its pages.
QStringList WithoutPageRange(const QStringList& options) {
    QStringList kept;
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        if (options[i] == QLatin1String("page-ranges")) continue;
        kept << options[i] << options[i + 1];
    }
    return kept;
}

}  // namespace

bool ExecutePrintDialog(TPrintDialog& d) {
    QPrinter printer(QPrinter::HighResolution);
    d.Device.ApplyTo(printer);
    printer.setCopyCount(std::max(d.Copies, 1));
    printer.setCollateCopies(d.Collate);
    AllPagesPrintDialog dialog(&printer, d.Owner);
    // Printer, properties, copies and collation; all pages, and no print-to-file.
    dialog.setOptions(QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    const HideMargins hideMargins;
    if (dialog.exec() != QDialog::Accepted) return false;
    d.Device = TPrinterDevice::FromQPrinter(printer);
    d.Device.Options = WithoutPageRange(d.Device.Options);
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
