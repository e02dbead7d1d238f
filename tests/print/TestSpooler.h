#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The private spooler a printing test runs against: CUPS_SERVER names its socket, and its
// folder holds the page log and one PDF file per queue, rewritten by every job.
namespace TestSpooler {

// One finished job, as the spooler's page log records it.
struct LoggedJob {
    QString printer;
    int id = 0;
    int sheets = 0;  // pages times copies
    int copies = 0;
    QString name;
};

QString Folder();
QList<LoggedJob> PageLog();
// The number of jobs the spooler knows of, finished or not.
int JobCount();
// Waits until the page log holds `jobs` entries and nothing is printing. False on timeout.
bool WaitForLoggedJobs(int jobs);
// The last output of a queue.
QString OutputOf(const QString& queue);

// What poppler reads in a PDF file.
struct PdfInfo {
    int pages = -1;
    QString title;
    QString pageSize;  // as pdfinfo writes it: "595 x 842 pts (A4)"
};
PdfInfo Info(const QString& pdf);
// The text of pages first..last (1-based), as pdftotext reads it.
QString Text(const QString& pdf, int first, int last);
// The text of one page that lies within an area of it, in points from its top left: what is
// drawn outside (or clipped away there) is left out.
QString TextWithin(const QString& pdf, int page, const QRect& area);
// The fonts the file embeds, as pdffonts names them.
QStringList Fonts(const QString& pdf);
// One page as a picture at `dpi`.
QImage Picture(const QString& pdf, int page, int dpi);

// Runs a spooler command (cupsreject, cupsaccept ...) on a queue; true on success.
bool Admin(const QString& command, const QStringList& arguments);

}  // namespace TestSpooler
