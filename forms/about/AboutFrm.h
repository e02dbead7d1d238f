#pragma once

#include <QDialog>

// The about box: modal, created hidden at start-up and kept for the run.
class TAboutForm : public QDialog {
  public:
    TAboutForm();
};

extern TAboutForm* AboutForm;
