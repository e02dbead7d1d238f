#pragma once

class TPrintDialog;
class TPrinterSetupDialog;

// The Qt print and printer-setup dialogs behind the modal seam. Each opens on the dialog's
// Device and, on OK, leaves the user's choice there.
bool ExecutePrintDialog(TPrintDialog& dialog);
bool ExecutePrinterSetupDialog(TPrinterSetupDialog& dialog);
