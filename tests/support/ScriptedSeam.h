#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ModalSeam.h"

// Answers the editor's modal questions from a script. Each expectation states the prompt it
// expects and how to answer it; a prompt that was not expected, or differs from the one
// expected, is recorded as a failure and answered with Cancel.
class ScriptedSeam final : public TModalSeam {
  public:
    ScriptedSeam();  // installs itself as the seam in force
    ~ScriptedSeam() override;

    void ExpectMessageBox(const QString& text, const QString& caption, unsigned style, int answer);
    // The application's error box with this text.
    void ExpectErrorBox(const QString& text);
    // Each answer sees the dialog as the editor preset it; it returns true for OK, after
    // setting the choice.
    void ExpectOpenDialog(std::function<bool(TOpenDialog&)> answer);
    void ExpectSaveDialog(std::function<bool(TSaveDialog&)> answer);
    void ExpectFontDialog(std::function<bool(TFontDialog&)> answer);
    void ExpectColorDialog(std::function<bool(TColorDialog&)> answer);
    void ExpectPrintDialog(std::function<bool(TPrintDialog&)> answer);
    void ExpectPrinterSetupDialog(std::function<bool(TPrinterSetupDialog&)> answer);

    // True when every expectation was met and nothing unexpected was asked.
    bool Done() const { return failures_.isEmpty() && script_.empty(); }
    // What went wrong, for the test's failure message.
    QString Report() const;
    int Beeps() const { return beeps_; }

    int MessageBox(QWidget* owner, const QString& text, const QString& caption,
                   unsigned style) override;
    void MessageBeep(unsigned type) override;
    bool Execute(TOpenDialog& dialog) override;
    bool Execute(TSaveDialog& dialog) override;
    bool Execute(TFontDialog& dialog) override;
    bool Execute(TColorDialog& dialog) override;
    bool Execute(TPrintDialog& dialog) override;
    bool Execute(TPrinterSetupDialog& dialog) override;

  private:
    struct Step {
        QString kind;
        QString text;
        QString caption;
        unsigned style = 0;
        int answer = 0;
        std::function<bool(void*)> dialog;
    };
    bool NextStepIs(const QString& kind, const QString& what, Step& step);
    template <class D>
    bool RunDialog(const QString& kind, D& dialog);

    std::deque<Step> script_;
    QStringList failures_;
    int beeps_ = 0;
};
