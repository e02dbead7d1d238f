#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM and SIGHUP brought into the event loop: the signal handler only writes a byte to a
// pipe, and the loop runs `handler` when it reads it, between two events like any handler.
class TerminationSignals : public QObject {
  public:
    explicit TerminationSignals(std::function<void()> handler, QObject* parent = nullptr);
    ~TerminationSignals() override;

  private:
    void Readable();

    std::function<void()> handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
