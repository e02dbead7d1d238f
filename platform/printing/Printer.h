#pragma once

#include <QPrinter>
#include <QString>
#include <memory>

#include "platform/printing/PrinterDevice.h"

class QPainter;
class QTemporaryFile;

// The process's one printer. The current printer is chosen on first need as the system's
// default and is replaced only through SetDevice. A job is spooled to a private file while
// its pages are drawn and handed to the spooler as a whole by EndDoc.
class TPrinter {
  public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The name of the next job; the spooler is given its first 31 characters.
    QString Title;

    // Starts a job and its first page.
    void BeginDoc();
    // Ends the page and starts the next; pending window events run in between.
    void NewPage();
    // Ends the last page and hands the job to the spooler; a refusal is an error.
    void EndDoc();
    // Abandons the job: nothing reaches the spooler and the printer is idle again.
    void Abort();

    bool Printing() const { return painter_ != nullptr; }
    int PageNumber() const { return pageNumber_; }

    // The drawing surface of the running job.
    QPainter& Handle();
    // The printable area in printer dots, and the dots per inch across and down.
    int PageWidth();
    int PageHeight();
    int PixelsPerInchX();
    int PixelsPerInchY();

    // The current printer and its settings.
    TPrinterDevice Device();
    // Makes the printer and settings current, unless a job is running.
    void SetDevice(const TPrinterDevice& device);

  private:
    QPrinter& Current();
    void Finish();

    std::unique_ptr<QPrinter> printer_;
    QString name_;  // the current printer, as chosen
    std::unique_ptr<QTemporaryFile> spool_;
    std::unique_ptr<QPainter> painter_;
    QString jobName_;
    int pageNumber_ = 0;
};

// The printer object, created on first use and kept to the end of the run.
TPrinter* Printer();

// The job name the spooler is given for a title.
QString JobNameOfTitle(const QString& title);
