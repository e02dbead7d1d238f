// A small X session manager on libSM, for the test of the editor's log-off query: it listens
// on a private socket, prints "SESSION_MANAGER=<address>", waits for one client to register,
// then on a line "logout" or "logout-silent" on standard input asks it to save itself for a
// shutdown, with or without interaction, and reports each step on standard output:
//   registered / interact-request / interact-done cancel=N / save-done success=N /
//   shutdown-cancelled / die / closed
// After a cancel it sends ShutdownCancelled, otherwise Die, as a real session manager does.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

SmsConn client = nullptr;
bool cancelled = false;
bool done = false;

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

Status RegisterClient(SmsConn conn, SmPointer, char* previousId) {
    char* id = SmsGenerateClientID(conn);
    std::free(previousId);
    SmsRegisterClientReply(conn, id);
    std::free(id);
    client = conn;
    Say("registered");
    return 1;
}

void InteractRequest(SmsConn conn, SmPointer, int) {
    Say("interact-request");
    SmsInteract(conn);
}

void InteractDone(SmsConn, SmPointer, Bool cancelShutdown) {
    cancelled = cancelShutdown != 0;
    std::printf("interact-done cancel=%d\n", cancelled ? 1 : 0);
    std::fflush(stdout);
}

void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void SaveYourselfPhase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }

void SaveYourselfDone(SmsConn conn, SmPointer, Bool success) {
    std::printf("save-done success=%d\n", success ? 1 : 0);
    std::fflush(stdout);
    if (cancelled) {
        SmsShutdownCancelled(conn);
        Say("shutdown-cancelled");
        cancelled = false;
    } else {
        SmsDie(conn);
        Say("die");
    }
}

void CloseConnection(SmsConn conn, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    SmsCleanUp(conn);
    client = nullptr;
    Say("closed");
    done = true;
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
    std::free(props);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}

void GetProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

Status NewClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* cb, char**) {
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    cb->register_client.callback = RegisterClient;
    cb->interact_request.callback = InteractRequest;
    cb->interact_done.callback = InteractDone;
    cb->save_yourself_request.callback = SaveYourselfRequest;
    cb->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    cb->save_yourself_done.callback = SaveYourselfDone;
    cb->close_connection.callback = CloseConnection;
    cb->set_properties.callback = SetProperties;
    cb->delete_properties.callback = DeleteProperties;
    cb->get_properties.callback = GetProperties;
    return 1;
}

// The test's peer runs on a private socket for one user: no authentication is asked.
Bool AnyHost(char*) { return True; }

// A client gone is the end of its connection, not of this manager.
void IgnoreIoError(IceConn) {}

}  // namespace

int main() {
    IceSetIOErrorHandler(IgnoreIoError);
    char error[256] = "";
    if (!SmsInitialize("quillet-test", "1.0", NewClient, nullptr, AnyHost, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    // Only the local socket: the test runs on one machine.
    std::vector<IceListenObj> local;
    for (int i = 0; i < count; ++i) {
        IceSetHostBasedAuthProc(listeners[i], AnyHost);
        char* id = IceGetListenConnectionString(listeners[i]);
        if (std::strncmp(id, "local/", 6) == 0) local.push_back(listeners[i]);
        std::free(id);
    }
    if (local.empty()) return 1;
    char* address = IceComposeNetworkIdList(static_cast<int>(local.size()), local.data());
    std::printf("SESSION_MANAGER=%s\n", address);
    std::fflush(stdout);
    std::free(address);

    std::vector<IceConn> conns;
    std::string input;
    while (!done) {
        std::vector<pollfd> fds;
        fds.push_back({0, POLLIN, 0});
        for (IceListenObj l : local) fds.push_back({IceGetListenConnectionNumber(l), POLLIN, 0});
        for (IceConn c : conns) fds.push_back({IceConnectionNumber(c), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        const size_t polled = conns.size();  // a connection accepted below waits a round
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buf[256];
            const ssize_t n = ::read(0, buf, sizeof buf);
            if (n <= 0) return 0;
            input.append(buf, static_cast<size_t>(n));
            for (size_t nl; (nl = input.find('\n')) != std::string::npos;) {
                const std::string line = input.substr(0, nl);
                input.erase(0, nl + 1);
                if (client && (line == "logout" || line == "logout-silent"))
                    SmsSaveYourself(client, SmSaveBoth, True,
                                    line == "logout" ? SmInteractStyleAny : SmInteractStyleNone,
                                    False);
            }
        }
        for (size_t i = 0; i < local.size(); ++i) {
            if (!(fds[1 + i].revents & POLLIN)) continue;
            IceAcceptStatus status;
            IceConn c = IceAcceptConnection(local[i], &status);
            if (!c) continue;
            while (IceConnectionStatus(c) == IceConnectPending)
                IceProcessMessages(c, nullptr, nullptr);
            if (IceConnectionStatus(c) == IceConnectAccepted) conns.push_back(c);
        }
        for (size_t i = 0; i < polled; ++i) {
            const pollfd& f = fds[1 + local.size() + i];
            if (!(f.revents & (POLLIN | POLLHUP))) continue;
            if (IceProcessMessages(conns[i], nullptr, nullptr) == IceProcessMessagesIOError) {
                IceCloseConnection(conns[i]);
                conns.erase(conns.begin() + static_cast<long>(i));
                if (!client) done = true;
                break;
            }
        }
    }
    return 0;
}
