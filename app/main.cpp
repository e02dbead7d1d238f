#include "forms/Startup.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    return app.Start([&app] { CreateQuilletForms(app); });
}
