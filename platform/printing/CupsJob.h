#pragma once

#include <QString>

#include "platform/printing/PrinterDevice.h"

// Hands a spooled PDF file to the CUPS spooler as one job named `jobName`, printed with the
// device's paper, orientation, copies and options. Returns the spooler's job id; a job the
// spooler refuses is an EPrinter with the spooler's reason.
int SubmitCupsJob(const QString& file, const QString& jobName, const TPrinterDevice& device);
