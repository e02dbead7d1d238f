#include "platform/printing/CupsJob.h"

#include <cups/cups.h>

#include <algorithm>

#include "platform/Exception.h"
#include "platform/printing/PrinterDevice.h"

namespace {

// A CUPS option list, freed with its owner.
class CupsOptions {
  public:
    CupsOptions() = default;
    CupsOptions(const CupsOptions&) = delete;
    CupsOptions& operator=(const CupsOptions&) = delete;
    ~CupsOptions() { cupsFreeOptions(count_, options_); }

    void Add(const QByteArray& name, const QByteArray& value) {
        count_ = cupsAddOption(name.constData(), value.constData(), count_, &options_);
    }
    int Count() const { return count_; }
    cups_option_t* Options() const { return options_; }

  private:
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

QByteArray SidesOf(const TPrinterDevice& device) {
    const bool landscape = device.Layout.orientation() == QPageLayout::Landscape;
    switch (device.Duplex) {
        case QPrinter::DuplexLongSide:
            return "two-sided-long-edge";
        case QPrinter::DuplexShortSide:
            return "two-sided-short-edge";
        case QPrinter::DuplexAuto:
            return landscape ? "two-sided-short-edge" : "two-sided-long-edge";
        default:
            return "one-sided";
    }
}

}  // namespace

int SubmitCupsJob(const QString& file, const QString& jobName, const TPrinterDevice& device) {
    CupsOptions options;
    // The printer's own options first: the explicit choices below take precedence.
    for (qsizetype i = 0; i + 1 < device.Options.size(); i += 2) {
        options.Add(device.Options[i].toUtf8(), device.Options[i + 1].toUtf8());
    }
    if (device.Layout.isValid()) options.Add("media", device.Layout.pageSize().key().toUtf8());
    options.Add("sides", SidesOf(device));
    options.Add("copies", QByteArray::number(std::max(device.Copies, 1)));
    if (device.Copies > 1) options.Add("Collate", device.Collate ? "True" : "False");
    // A printer name may carry an instance ("queue/instance"); the spooler knows the queue.
    const QByteArray queue = device.Name.section(u'/', 0, 0).toUtf8();
    const int job =
        cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), file.toLocal8Bit(),
                       jobName.toUtf8().constData(), options.Count(), options.Options());
    if (job <= 0) {
        throw EPrinter(QStringLiteral("The printer did not accept the job: %1")
                           .arg(QString::fromUtf8(cupsLastErrorString())));
    }
    return job;
}
