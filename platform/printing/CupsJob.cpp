#include "platform/printing/CupsJob.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include <algorithm>

#include "platform/Exception.h"
#include "platform/printing/PrinterDevice.h"

namespace {

// The spooler's client library, loaded at the first job rather than with the program: it
// brings a dozen libraries of its own (TLS, Kerberos, service discovery) that every start
// would load and relocate for nothing.
struct CupsLibrary {
    decltype(&cupsAddOption) addOption = nullptr;
    decltype(&cupsFreeOptions) freeOptions = nullptr;
    decltype(&cupsPrintFile2) printFile2 = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;
};

template <class F>
bool Resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// Loaded once and kept for the rest of the run; a library that cannot be loaded is an
// EPrinter at every job.
const CupsLibrary& Cups() {
    static const CupsLibrary* const loaded = []() -> const CupsLibrary* {
        void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static CupsLibrary cups;
        if (Resolve(library, "cupsAddOption", cups.addOption) &&
            Resolve(library, "cupsFreeOptions", cups.freeOptions) &&
            Resolve(library, "cupsPrintFile2", cups.printFile2) &&
            Resolve(library, "cupsLastErrorString", cups.lastErrorString))
            return &cups;
        return nullptr;
    }();
    if (!loaded) throw EPrinter(QStringLiteral("The printing system is not installed"));
    return *loaded;
}

// A CUPS option list, freed with its owner.
class CupsOptions {
  public:
    explicit CupsOptions(const CupsLibrary& cups) : cups_(cups) {}
    CupsOptions(const CupsOptions&) = delete;
    CupsOptions& operator=(const CupsOptions&) = delete;
    ~CupsOptions() { cups_.freeOptions(count_, options_); }

    void Add(const QByteArray& name, const QByteArray& value) {
        count_ = cups_.addOption(name.constData(), value.constData(), count_, &options_);
    }
    int Count() const { return count_; }
    cups_option_t* Options() const { return options_; }

  private:
    const CupsLibrary& cups_;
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
    const CupsLibrary& cups = Cups();
    CupsOptions options(cups);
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
        cups.printFile2(CUPS_HTTP_DEFAULT, queue.constData(), file.toLocal8Bit(),
                        jobName.toUtf8().constData(), options.Count(), options.Options());
    if (job <= 0) {
        throw EPrinter(QStringLiteral("The printer did not accept the job: %1")
                           .arg(QString::fromUtf8(cups.lastErrorString())));
    }
    return job;
}
