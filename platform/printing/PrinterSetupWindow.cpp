/*
 * Shows a TPrinterDevice as dialog fields and turns the fields back into a device on request.
 * Picking another printer refills the paper list through ShowPapersOf, which tries to keep the
 * size selected so far. The rows of papers_ and the entries of sizes_ run in parallel, so a row's
 * index finds its page size, and the two must be refilled together. The device passed in stays
 * unchanged in device_, and Chosen lays the visible choices over a copy of it.
 */
#include "platform/printing/PrinterSetupWindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

PrinterSetupWindow::PrinterSetupWindow(const TPrinterDevice& device, QWidget* owner)
    : QDialog(owner),
      device_(device),
      printers_(new QComboBox(this)),
      papers_(new QComboBox(this)),
      portrait_(new QRadioButton(tr("P&ortrait"), this)),
      landscape_(new QRadioButton(tr("L&andscape"), this)) {
    setWindowTitle(tr("Print Setup"));

    printers_->addItems(QPrinterInfo::availablePrinterNames());
    // A printer that is not listed leaves the box on its first entry, and Chosen then reports that
    // one.
    const int current = printers_->findText(device.Name);
    if (current >= 0) printers_->setCurrentIndex(current);
    ShowPapersOf(printers_->currentText(), device.Layout.pageSize());
    // Connected after the first fill, so selecting the initial printer does not fill the list
    // twice. The old size is copied out of sizes_ before ShowPapersOf replaces that list.
    connect(printers_, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        ShowPapersOf(name, sizes_.value(papers_->currentIndex()));
    });
    (device.Layout.orientation() == QPageLayout::Landscape ? landscape_ : portrait_)
        ->setChecked(true);

    auto* printerBox = new QGroupBox(tr("Printer"), this);
    auto* printerForm = new QFormLayout(printerBox);
    printerForm->addRow(tr("&Name:"), printers_);

    auto* paperBox = new QGroupBox(tr("Paper"), this);
    auto* paperForm = new QFormLayout(paperBox);
    paperForm->addRow(tr("Si&ze:"), papers_);

    auto* orientationBox = new QGroupBox(tr("Orientation"), this);
    auto* orientationRow = new QVBoxLayout(orientationBox);
    orientationRow->addWidget(portrait_);
    orientationRow->addWidget(landscape_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(paperBox, 1);
    pageRow->addWidget(orientationBox);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerBox);
    layout->addLayout(pageRow);
    layout->addWidget(buttons);
}

void PrinterSetupWindow::ShowPapersOf(const QString& printer, const QPageSize& wanted) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    sizes_ = info.supportedPageSizes();
    papers_->clear();
    int selected = -1;
    for (qsizetype i = 0; i < sizes_.size(); ++i) {
        papers_->addItem(sizes_[i].name());
        // Equivalence compares dimensions, not names, so a paper that another printer names
        // differently still matches; the first match wins.
        if (selected < 0 && wanted.isValid() && sizes_[i].isEquivalentTo(wanted)) {
            selected = static_cast<int>(i);
        }
    }
    if (selected < 0) selected = static_cast<int>(sizes_.indexOf(info.defaultPageSize()));
    // A default size missing from the list gives -1, which becomes row 0; with no papers at all,
    // nothing is selected.
    papers_->setCurrentIndex(std::max(selected, 0));
}

TPrinterDevice PrinterSetupWindow::Chosen() const {
    TPrinterDevice chosen = device_;
    if (printers_->currentText() != device_.Name) {
        chosen.Name = printers_->currentText();
        chosen.Options.clear();  // one printer's own options mean nothing to another
    }
    // With an empty paper list the index is -1, and the size the dialog was opened with is kept.
    const QPageSize size = sizes_.value(papers_->currentIndex(), device_.Layout.pageSize());
    const auto orientation =
        landscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    // The zero margins do not reach the printer, since TPrinterDevice::ApplyTo passes on only
    // paper and orientation from the layout.
    chosen.Layout = QPageLayout(size, orientation, QMarginsF());
    return chosen;
}
