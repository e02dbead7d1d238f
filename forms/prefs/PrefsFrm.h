#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QPushButton>

// The preferences dialog: modeless, created hidden at start-up and kept for the run. Its
// boxes are a working copy of the main window's four preference flags. The components come
// from its form definition; the dialog owns them.
class TPrefsForm : public QDialog {
  public:
    TPrefsForm();

    QCheckBox* IconToggleCheck = nullptr;
    QCheckBox* DefaultEditorCheck = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* RevertDefaultBtn = nullptr;
    QFrame* Bevel1 = nullptr;
    QCheckBox* SnapCheck = nullptr;
    QCheckBox* WordWrapCheck = nullptr;

    void OkBtnClick();
    void CancelBtnClick();
    void RevertDefaultBtnClick();

    // Makes the dialog visible without a modal loop and brings it to the front.
    void Show();
    // Hides it; it is kept for the next opening.
    void Close();
    // Places the dialog's outer frame at these screen coordinates.
    void Place(int left, int top);

  protected:
    // Esc and the close box act as Cancel.
    void reject() override;
};

extern TPrefsForm* PrefsForm;
