#include "forms/Startup.h"
#include "platform/shell/Application.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    return app.Start([&app] { CreateQuilletForms(app); });
}
