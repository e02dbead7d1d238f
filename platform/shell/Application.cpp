#include "platform/shell/Application.h"

#include <malloc.h>
#include <sys/resource.h>

#include <QFileInfo>
#include <QSessionManager>
#include <new>

#include "platform/dialogs/MessageBox.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileSizeSignal.h"
#include "platform/shell/TerminationSignals.h"

TApplication* Application = nullptr;

namespace {
std::array<char, 1> kNoProgramName{};  // "", writable as Qt wants it
}  // namespace

detail::QtArguments::QtArguments(char* programName)
    : argv{programName ? programName : kNoProgramName.data(), nullptr} {}

QStringList ProgramArguments(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << DecodeFileName(argv[i]);
    return arguments;
}

QString TitleFromExeName(const QString& path) {
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    if (name.isEmpty()) return name;
    // The name of a Linux executable is lower case, so the first letter is raised.
    return name.left(1).toUpper() + name.mid(1).toLower();
}

QString ErrorBoxText(const QString& message) {
    if (message.isEmpty()) return message;
    // Compared as the code page's unsigned byte values: anything above '.' gets a full stop.
    if (message.back().unicode() > u'.') return message + u'.';
    return message;
}

void KeepAllocatorWithinAddressLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        ::mallopt(M_ARENA_MAX, 1);
}

TApplication::TApplication(int& argc, char** argv)
    : QtArguments(argc > 0 ? argv[0] : nullptr),
      QApplication(QtArguments::argc, QtArguments::argv.data()),
      programArgc_(argc),
      programArgv_(argv) {
    Application = this;
    // A file-size limit makes every write of the program (a save, the settings, the recovery
    // journal) fail with an error instead of ending it.
    IgnoreFileSizeSignal();
    title_ = TitleFromExeName(argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString());
    // The program's own name, not the executable's: it names the settings folder, so a copy
    // or link of the binary under another name still finds the user's settings.
    setApplicationName(QStringLiteral("quillet"));
    // Only the main form's close ends the program; closing a dialog never does.
    setQuitOnLastWindowClosed(false);
    signals_ = std::make_unique<TerminationSignals>([this] {
        if (!OnTerminationSignal) {
            EndRun();
            return;
        }
        try {
            OnTerminationSignal();
        } catch (const Exception& e) {
            HandleException(e);
            EndRun();
        }
    });
    connect(
        this, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager& manager) { CommitData(manager); }, Qt::DirectConnection);
}

void TApplication::CommitData(QSessionManager& manager) {
    if (!OnLogOffQuery) return;
    // Asking for interaction waits for the session manager's turn to ask the user.
    const bool mayInteract = manager.allowsInteraction();
    bool goOn = false;
    try {
        goOn = OnLogOffQuery(mayInteract);
    } catch (const Exception& e) {
        HandleException(e);
    }
    if (!goOn) manager.cancel();
    if (mayInteract) manager.release();
}

TApplication::~TApplication() {
    DestroyForms();
    Application = nullptr;
}

void TApplication::DestroyForms() {
    // In reverse order of creation.
    while (!forms_.empty()) {
        forms_.back().forgetReference();
        forms_.pop_back();
    }
}

QStringList TApplication::Arguments() const {
    // Read afresh each time from the caller's argv.
    return ProgramArguments(programArgc_, programArgv_);
}

int TApplication::Start(const std::function<void()>& createForms) {
    try {
        createForms();
    } catch (const Exception& e) {
        ShowException(e);
        DestroyForms();
        return 0;
    }
    // A run ended while the forms were made (a signal during a question at start) ends here.
    if (QWidget* main = MainForm(); main && !terminated_) {
        main->show();
        exec();
    }
    DestroyForms();
    return 0;
}

void TApplication::Terminate() {
    terminated_ = true;
    quit();
}

void TApplication::EndRun() {
    terminated_ = true;
    exit(0);
}

void TApplication::ShowException(const Exception& e) {
    ::MessageBox(nullptr, ErrorBoxText(e.Message()), title_, MB_OK | MB_ICONSTOP);
}

void TApplication::HandleException(const Exception& e) {
    if (dynamic_cast<const EAbort*>(&e)) return;
    ShowException(e);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception& e) {
        HandleException(e);
        return true;
    } catch (const std::bad_alloc&) {
        // Memory ran out in a handler before it changed anything of its own (the editor's
        // edits report it themselves, the text as it was): that handler ends, the run goes on.
        HandleException(EOutOfResources(QStringLiteral("Out of memory")));
        return true;
    }
}
