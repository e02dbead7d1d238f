#include "forms/CommandLine.h"
#include "forms/Startup.h"
#include "platform/shell/Application.h"

int main(int argc, char** argv) {
    // --help and --version are answered before any window system is asked for.
    const TCommandLine line = ParseCommandLine(ProgramArguments(argc, argv));
    if (line.Action != TCommandLineAction::Edit) {
        return AnswerCommandLine(line.Action,
                                 argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString());
    }
    KeepAllocatorWithinAddressLimit();
    TApplication app(argc, argv);
    return app.Start([&app] { CreateQuilletForms(app); });
}
