#pragma once

#include <QByteArray>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/TextEncoding.h"

// The about box: modal, created hidden at start-up and kept for the run. Its components
// come from its form definition; the dialog owns them.
class TAboutForm : public QDialog {
  public:
    TAboutForm();

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QPushButton* OKButton = nullptr;

    // The most text, in bytes with each line break counted as two, that the memo takes.
    // The about text is a page or two; this leaves ample room while keeping the dialog
    // quick to open. More fails with "Text exceeds memo capacity".
    static constexpr qsizetype kMemoCapacity = qsizetype{1024} * 1024;

    // Gives the memo the text (the buffer form of the encoding, CR LF breaks), unless it
    // already shows exactly that text: then its view, selection and scroll position stay as
    // the user left them.
    void LoadMemo(const QByteArray& text,
                  TextEncoding::Encoding encoding = TextEncoding::Encoding::Windows1252);

    // Shows the dialog modally and returns when it closes. Centred on the screen at its
    // first showing; afterwards it opens where it was last closed.
    int ShowModal();

    void OKButtonClick();

  protected:
    // OK and the close box close the box; Esc does not.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool shownBefore_ = false;
};

extern TAboutForm* AboutForm;
