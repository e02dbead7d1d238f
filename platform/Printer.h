#pragma once

#include <QPageLayout>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <memory>

class QPainter;
class QTemporaryFile;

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
