#pragma once

#include <QApplication>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "platform/Exception.h"

class QSessionManager;
class TerminationSignals;

namespace detail {
// What Qt is given of the command line: the program's name alone. Qt takes the options it
// knows (-reverse, -display, -style ...) out of the arguments it sees, so it sees none; the
// environment (QT_QPA_PLATFORM and the rest) still chooses the platform.
struct QtArguments {
    explicit QtArguments(char* programName);
    int argc = 1;
    std::array<char*, 2> argv;
};
}  // namespace detail

// The application object: owns the forms, runs the event loop with guarded dispatch and
// shows the errors that escape a handler.
// Under a limit on the process's address space, the allocator's own area for each thread
// would reserve 64 MiB or more of it: the threads then share one. Call before any thread starts.
void KeepAllocatorWithinAddressLimit();

class TApplication : private detail::QtArguments, public QApplication {
  public:
    // argc and argv stay the caller's and must outlive the object.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The title: the executable's name cut at its first '.', with a capital first letter
    // and the rest in lower case.
    const QString& Title() const { return title_; }

    // The command-line arguments after the program's name, every one as given; none of them
    // reaches Qt.
    QStringList Arguments() const;

    // Creates a form and takes ownership of it; the first form created is the main form.
    // The reference holds the new form before its constructor runs, so code run while the
    // form is built reaches it through its global. On failure the reference is emptied and
    // the error goes on to the caller.
    template <class T>
    void CreateForm(T*& ref) {
        void* storage = ::operator new(sizeof(T));
        ref = static_cast<T*>(storage);
        T* built = nullptr;
        try {
            built = new (storage) T();
        } catch (...) {
            ref = nullptr;
            ::operator delete(storage);
            throw;
        }
        std::unique_ptr<QWidget> form(built);
        forms_.push_back({std::move(form), [&ref] { ref = nullptr; }});
    }

    // Creates the forms with `createForms`, shows the main form and runs the event loop.
    // An Exception while the forms are created is shown and ends the run before any window
    // shows. Returns the exit code, which is always 0.
    int Start(const std::function<void()>& createForms);

    QWidget* MainForm() const { return forms_.empty() ? nullptr : forms_.front().form.get(); }

    // Ends the event loop once the current handler returns.
    void Terminate();
    // Ends the run at once, without closing any window: every event loop, the nested ones
    // of open dialogs too, returns, and none starts again. For SIGTERM and the like.
    void EndRun();
    // True once Terminate or EndRun was called.
    bool Terminated() const { return terminated_; }

    // SIGTERM and SIGHUP, run in the event loop. Unset, they end the run.
    std::function<void()> OnTerminationSignal;
    // The session manager's log-off query. `mayInteract` says whether questions may be asked;
    // false refuses the log-off. Unset, the log-off goes on.
    std::function<bool(bool mayInteract)> OnLogOffQuery;

    // The error box: the message (with the full-stop rule), the title as caption, the stop
    // icon and OK.
    void ShowException(const Exception& e);
    // EAbort is dropped silently; every other error goes to ShowException.
    void HandleException(const Exception& e);

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    void DestroyForms();
    void CommitData(QSessionManager& manager);

    struct OwnedForm {
        std::unique_ptr<QWidget> form;
        std::function<void()> forgetReference;  // empties the form's global at destruction
    };

    int programArgc_;
    char** programArgv_;
    QString title_;
    std::vector<OwnedForm> forms_;
    bool terminated_ = false;
    std::unique_ptr<TerminationSignals> signals_;
};

extern TApplication* Application;

// The arguments after the program's name, decoded as file names: a name that is not valid
// UTF-8 keeps its exact bytes (platform/files/FileNames).
QStringList ProgramArguments(int argc, const char* const* argv);

// The application title for an executable's path.
QString TitleFromExeName(const QString& path);
// The text of the error box for a message: a '.' is appended when the last character's code
// is above that of '.'.
QString ErrorBoxText(const QString& message);

// Runs one handler as a dispatch boundary: an Exception ends the handler and is handed to
// the application, and the caller goes on.
template <class F>
void Guarded(F&& handler) {
    try {
        handler();
    } catch (const Exception& e) {
        Application->HandleException(e);
    }
}
