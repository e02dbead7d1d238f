/*
 * Runs one print job at a time on the current QPrinter: pages are painted into a temporary spool
 * file, which EndDoc passes to SubmitCupsJob. Whether a job is running depends on painter_ alone,
 * which BeginDoc sets only after its checks succeed and Finish clears for both EndDoc and Abort.
 * The order is BeginDoc, then Handle and NewPage as needed, then EndDoc or Abort. Out of turn
 * these throw EPrinter, except Abort, which does nothing. SetDevice is refused during a job, so
 * the printer chosen at its start holds to its end.
 */
#include "platform/printing/Printer.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include "platform/Exception.h"
#include "platform/printing/CupsJob.h"

namespace {

const QString kNoDefaultPrinter = QStringLiteral("There is no default printer currently selected");
const QString kNotSupported = QStringLiteral("Operation not supported on selected printer");
const QString kNotValid = QStringLiteral("Printer selected is not valid");
const QString kPrinting = QStringLiteral("Printing in progress");
const QString kNotPrinting = QStringLiteral("Printer is not currently printing");
const QString kNotWritten = QStringLiteral("The print job could not be written");

constexpr int kJobNameLength = 31;

std::unique_ptr<QPrinter> MakePrinter(const QString& name) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(name);
    return printer;
}

bool PrinterExists(const QString& name) {
    return !name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull();
}

}  // namespace

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() { Abort(); }

QPrinter& TPrinter::Current() {
    if (!printer_) {
        const QPrinterInfo system = QPrinterInfo::defaultPrinter();
        // Thrown before printer_ is set, so a later call asks the system again and can succeed
        // once a default exists.
        if (system.isNull()) throw EPrinter(kNoDefaultPrinter);
        printer_ = MakePrinter(system.printerName());
        name_ = system.printerName();
    }
    return *printer_;
}

TPrinterDevice TPrinter::Device() {
    TPrinterDevice device = TPrinterDevice::FromQPrinter(Current());
    device.Name = name_;  // Qt forgets a name it does not know; we keep what was chosen
    return device;
}

void TPrinter::SetDevice(const TPrinterDevice& device) {
    if (Printing()) throw EPrinter(kPrinting);
    // A fresh QPrinter is set up completely before it replaces the old one, so no setting of the
    // previous printer carries over.
    auto printer = MakePrinter(device.Name);
    device.ApplyTo(*printer);
    printer_ = std::move(printer);
    name_ = device.Name;
    // The choice stands, so that the next job fails plainly rather than printing elsewhere.
    if (!PrinterExists(device.Name)) throw EPrinter(kNotSupported);
}

void TPrinter::BeginDoc() {
    if (Printing()) throw EPrinter(kPrinting);
    QPrinter& printer = Current();
    if (!PrinterExists(name_) || printer.outputFormat() != QPrinter::NativeFormat ||
        !printer.isValid()) {
        throw EPrinter(kNotValid);
    }
    // The pages go to a private file, handed to the spooler whole when the job ends.
    auto spool = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                  QStringLiteral("/print-job-XXXXXX.spool"));
    if (!spool->open()) throw EPrinter(kNotValid);
    printer.setOutputFileName(spool->fileName());
    // The job keeps the name it started with, whatever happens to Title meanwhile.
    jobName_ = JobNameOfTitle(Title);
    printer.setDocName(jobName_);
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&printer)) {
        printer.setOutputFileName(QString());
        throw EPrinter(kNotValid);
    }
    // Members are set only now, so a failure above leaves Printing() false and the local spool
    // object deletes its file.
    spool_ = std::move(spool);
    painter_ = std::move(painter);
    pageNumber_ = 1;
}

void TPrinter::NewPage() {
    if (!Printing()) throw EPrinter(kNotPrinting);
    if (!printer_->newPage()) throw EPrinter(kNotValid);
    ++pageNumber_;
    // As the system's abort callback would: the windows repaint and commands run meanwhile.
    QCoreApplication::processEvents();
}

void TPrinter::EndDoc() {
    if (!Printing()) throw EPrinter(kNotPrinting);
    const bool written = painter_->end();
    // Held locally so that the file outlives Finish and the submission; it is deleted on return or
    // when an exception leaves this function.
    const std::unique_ptr<QTemporaryFile> spool = std::move(spool_);
    // Comes before the errors below, so the printer is idle again even when the job fails.
    Finish();
    if (!written) throw EPrinter(kNotWritten);
    TPrinterDevice device = Device();
    SubmitCupsJob(spool->fileName(), jobName_, device);
}

void TPrinter::Abort() {
    if (!Printing()) return;
    painter_->end();
    spool_.reset();
    Finish();
}

void TPrinter::Finish() {
    painter_.reset();
    pageNumber_ = 0;
    // Without this the printer would still point at the spool file of the finished job.
    printer_->setOutputFileName(QString());
}

QPainter& TPrinter::Handle() {
    if (!Printing()) throw EPrinter(kNotPrinting);
    return *painter_;
}

int TPrinter::PageWidth() { return Current().width(); }
int TPrinter::PageHeight() { return Current().height(); }
int TPrinter::PixelsPerInchX() { return Current().logicalDpiX(); }
int TPrinter::PixelsPerInchY() { return Current().logicalDpiY(); }

namespace {

std::unique_ptr<TPrinter>& Instance() {
    static std::unique_ptr<TPrinter> printer;
    return printer;
}

}  // namespace

TPrinter* Printer() {
    std::unique_ptr<TPrinter>& printer = Instance();
    if (!printer) {
        printer = std::make_unique<TPrinter>();
        // Gone with the application, while Qt's printing support is still there.
        qAddPostRoutine([] { Instance().reset(); });
    }
    return printer.get();
}

// Counted in UTF-16 units: a title of 40 loses its last 9, and one of 31 or fewer stays whole.
QString JobNameOfTitle(const QString& title) { return title.left(kJobNameLength); }
