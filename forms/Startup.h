#pragma once

class TApplication;

// Creates the three forms in their order: main window, preferences, about box.
void CreateQuilletForms(TApplication& app);
