#pragma once

#include <QPageLayout>
#include <QPrinter>
#include <QString>
#include <QStringList>

// A printer and the settings it prints with: what the print and setup dialogs choose.
struct TPrinterDevice {
    QString Name;        // the spooler's name of the printer
    QPageLayout Layout;  // paper, orientation and the printer's unprintable border
    int Copies = 1;
    bool Collate = false;
    QPrinter::DuplexMode Duplex = QPrinter::DuplexNone;
    QPrinter::ColorMode ColorMode = QPrinter::Color;
    QStringList Options;  // the printer's own options, as name, value, name, value ...

    // The settings a Qt printer holds, and the other way round.
    static TPrinterDevice FromQPrinter(QPrinter& printer);
    void ApplyTo(QPrinter& printer) const;
};
