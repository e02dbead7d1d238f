#pragma once

class TPrintDialog;
class TPrinterSetupDialog;

// The Qt print and printer-setup dialogs behind the modal seam.
bool ExecutePrintDialog(TPrintDialog& dialog);
bool ExecutePrinterSetupDialog(TPrinterSetupDialog& dialog);
