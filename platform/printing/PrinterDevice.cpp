#include "platform/printing/PrinterDevice.h"

#include <QPrintEngine>

namespace {

// Qt's CUPS print engine keeps the printer's own options (those its properties dialog sets)
// under this key, as name, value pairs.
const auto kCupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

}  // namespace

TPrinterDevice TPrinterDevice::FromQPrinter(QPrinter& printer) {
    TPrinterDevice d;
    d.Name = printer.printerName();
    d.Layout = printer.pageLayout();
    d.Copies = printer.copyCount();
    d.Collate = printer.collateCopies();
    d.Duplex = printer.duplex();
    d.ColorMode = printer.colorMode();
    if (QPrintEngine* engine = printer.printEngine()) {
        d.Options = engine->property(kCupsOptionsKey).toStringList();
    }
    return d;
}

void TPrinterDevice::ApplyTo(QPrinter& printer) const {
    printer.setPrinterName(Name);
    // Paper and orientation only: the margins are always the printer's own unprintable border.
    if (Layout.isValid()) {
        printer.setPageSize(Layout.pageSize());
        printer.setPageOrientation(Layout.orientation());
    }
    printer.setCopyCount(Copies);
    printer.setCollateCopies(Collate);
    printer.setDuplex(Duplex);
    printer.setColorMode(ColorMode);
    if (QPrintEngine* engine = printer.printEngine()) {
        engine->setProperty(kCupsOptionsKey, Options);
    }
}
