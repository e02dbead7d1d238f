// The editor's close query, for the fault tests to kill or to race: the real main window,
// built as start-up builds it, storing its settings in the hive of $XDG_CONFIG_HOME.
//   fault_close_query loop
//       says "ready", then runs the close query again and again, the window's settings
//       switching between the two sets A and B before each, until it is killed
//   fault_close_query once A|B
//       takes that set, says "ready", waits for a line on standard input, then closes the
//       window as the user would, and ends
#include <QRect>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "forms/main/Stringslib.h"
#include "platform/shell/FormBounds.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestMain.h"

namespace {

// Two sets that differ in each of the fourteen values.
void TakeSettings(TMainForm& form, bool a) {
    SetFormBounds(form, a ? QRect(111, 122, 533, 444) : QRect(211, 222, 633, 344));
    form.RichEdit->SetColor(a ? 0x00102030 : 0x00405060);
    TFont font = form.RichEdit->Font();
    font.Name = a ? QStringLiteral("Liberation Serif") : QStringLiteral("Liberation Mono");
    font.Size = a ? 13 : 17;
    font.Color = a ? 0x00010203 : 0x00040506;
    form.RichEdit->SetFont(font);
    if (ToolBarVisible != a) form.ToolBarMenuClick();
    if (StatusBarVisible != a) form.StatusBarMenuClick();
    form.IconToggle = a;
    form.DefaultEditor = !a;
    form.Snap = a;
    form.WordWrap = !a;
}

void SayReady() {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    int appArgc = 1;
    char name[] = "quillet";
    char* appArgv[] = {name, nullptr};
    TApplication app(appArgc, appArgv);
    // No question is expected: any that comes is answered with Cancel and reported on stderr
    // at the end, instead of waiting for a user.
    ScriptedSeam seam;
    QuilletForms forms;
    TMainForm& form = *forms.main;
    if (mode == "loop") {
        SayReady();
        for (bool a = true;; a = !a) {
            TakeSettings(form, a);
            bool canClose = true;
            form.OnCloseQuery(canClose);
        }
    }
    if (mode == "once" && argc == 3) {
        TakeSettings(form, std::strcmp(argv[2], "A") == 0);
        SayReady();
        std::string line;
        std::getline(std::cin, line);
        form.close();
        if (!seam.Done()) {
            std::fprintf(stderr, "%s\n", qPrintable(seam.Report()));
            return 3;
        }
        return 0;
    }
    return 2;
}
