#pragma once

#include <QDialog>

// The preferences dialog: modeless, created hidden at start-up and kept for the run.
class TPrefsForm : public QDialog {
  public:
    TPrefsForm();
};

extern TPrefsForm* PrefsForm;
