/*
 * Gives print tests a view of what a CUPS server did with their jobs. The server's files are found
 * from the CUPS_SERVER path: its page log tells which jobs were printed, and its output folder
 * holds a PDF for a queue. Command-line PDF tools, run one at a time, then turn such a PDF into
 * page facts, text, font names or an image. Printing goes on in the background, so wait for the
 * logged jobs before opening the output.
 */
#include "tests/print/TestSpooler.h"

#include <cups/cups.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace TestSpooler {

namespace {

// Blocks for up to 60 seconds. Standard output comes back even when the command fails, so only ok
// tells an empty result from a failed run.
QString Run(const QString& program, const QStringList& arguments, bool* ok = nullptr) {
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// CUPS gives -1 when it cannot list the jobs, so a caller testing for 0 does not take an error for
// an idle queue.
int ActiveJobs() {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    return count;
}

}  // namespace

QString Folder() { return QFileInfo(qEnvironmentVariable("CUPS_SERVER")).absolutePath(); }

QList<LoggedJob> PageLog() {
    QFile file(Folder() + QStringLiteral("/log/page_log"));
    QList<LoggedJob> jobs;
    if (!file.open(QIODevice::ReadOnly)) return jobs;
    // printer|job id|"total"|sheets|copies|job name (which may hold anything, so it is last)
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QStringList f = QString::fromUtf8(line).split(u'|');
        // The size test comes first because it guards the indexing; it also drops the empty piece
        // after the last newline.
        if (f.size() < 6 || f[2] != QLatin1String("total")) continue;
        // Joining the tail restores bars in the name: "q|7|total|2|1|a|b" splits into seven fields
        // and gives the name "a|b".
        jobs.append({f[0], f[1].toInt(), f[3].toInt(), f[4].toInt(), f.mid(5).join(u'|')});
    }
    return jobs;
}

int JobCount() {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(count, jobs);
    return count;
}

// The number is a total over the whole log, not an increase since the call: with 2 jobs already
// logged, waiting for one more takes 3.
bool WaitForLoggedJobs(int jobs) {
    // The spooler runs its filters on its own time; this waits for it, not for a dialog.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (PageLog().size() >= jobs && ActiveJobs() == 0) return true;
        QThread::msleep(20);
    }
    return false;
}

QString OutputOf(const QString& queue) {
    return Folder() + QStringLiteral("/out/") + queue + QStringLiteral(".pdf");
}

PdfInfo Info(const QString& pdf) {
    PdfInfo info;
    bool ok = false;
    const QString out = Run(QStringLiteral("pdfinfo"), {pdf}, &ok);
    if (!ok) return info;
    for (const QString& line : out.split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) continue;
        const QString key = line.left(colon);
        // Only the first colon divides the line, so "Title: a: b" keeps "a: b" as its title.
        const QString value = line.mid(colon + 1).trimmed();
        if (key == QLatin1String("Pages")) info.pages = value.toInt();
        if (key == QLatin1String("Title")) info.title = value;
        if (key == QLatin1String("Page size")) info.pageSize = value;
    }
    return info;
}

QString Text(const QString& pdf, int first, int last) {
    return Run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"),
                QString::number(last), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// The area is in pixels at pdftotext's default 72 dpi, thus in points, measured from the page's
// top left.
QString TextWithin(const QString& pdf, int page, const QRect& area) {
    return Run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                QString::number(page), QStringLiteral("-x"), QString::number(area.x()),
                QStringLiteral("-y"), QString::number(area.y()), QStringLiteral("-W"),
                QString::number(area.width()), QStringLiteral("-H"), QString::number(area.height()),
                QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

QStringList Fonts(const QString& pdf) {
    QStringList names;
    const QStringList lines = Run(QStringLiteral("pdffonts"), {pdf}).split(u'\n');
    // Two heading lines, then one font a line, its name first.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString name = lines[i].section(u' ', 0, 0, QString::SectionSkipEmpty);
        if (!name.isEmpty()) names << name;
    }
    return names;
}

QImage Picture(const QString& pdf, int page, int dpi) {
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
         QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
         QStringLiteral("-singlefile"), pdf, stem});
    // With -singlefile the tool adds no page number to the stem. The image is loaded before the
    // temporary folder is deleted, and is null if no picture was made.
    return QImage(stem + QStringLiteral(".png"));
}

bool Admin(const QString& command, const QStringList& arguments) {
    bool ok = false;
    Run(command, arguments, &ok);
    return ok;
}

}  // namespace TestSpooler
