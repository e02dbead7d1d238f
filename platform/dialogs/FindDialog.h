#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

// The find options a dialog carries, with their member numbers as bit positions. Searches run
// forward only, so there are no direction options.
enum TFindOption : unsigned {
    frFindNext = 1u << 1,
    frMatchCase = 1u << 5,
    frReplace = 1u << 9,
    frReplaceAll = 1u << 10,
    frWholeWord = 1u << 11,
};

// The modeless find dialog: a find box of at most 255 characters, the Whole word and Match case
// boxes, Find Next and Cancel. Searches run forward only, so there is no direction choice.
// Its texts, boxes and position last for the run.
class TFindDialog {
  public:
    TFindDialog();
    virtual ~TFindDialog();
    TFindDialog(const TFindDialog&) = delete;
    TFindDialog& operator=(const TFindDialog&) = delete;

    QWidget* Owner = nullptr;  // the window the dialog stays in front of
    // Brought up to date from the boxes, and from the button pressed, before each event.
    QString FindText;
    unsigned Options = 0;
    // Raised by Find Next.
    std::function<void()> OnFind;

    // The dialog's top-left corner on the screen; (-1, -1) leaves the placement to the window
    // system. Setting a different point moves an open dialog at once. When the user closes
    // the dialog, the place where it stood becomes the point.
    QPoint Position() const { return position_; }
    void SetPosition(QPoint point);

    // Opens the dialog at Position and returns at once; an open dialog is only brought to the
    // front, where it stands.
    bool Execute();

    // The dialog's window once it has been opened, else nullptr.
    QWidget* Handle() const;

  protected:
    // A dialog with a replace box that shows and keeps this text.
    explicit TFindDialog(QString* replaceText);

    // Raises the button's event, once the boxes have been read.
    virtual void Pressed(unsigned button);

  private:
    class Window;

    void FillBoxes();
    void ReadBoxes(unsigned button);

    QString* replaceText_ = nullptr;
    QPoint position_{-1, -1};
    QPointer<Window> window_;
};

// The modeless replace dialog: the find dialog with a replace box, Replace and Replace All.
class TReplaceDialog : public TFindDialog {
  public:
    TReplaceDialog();

    QString ReplaceText;
    // Raised by Replace and by Replace All; Options tells them apart by frReplace and
    // frReplaceAll.
    std::function<void()> OnReplace;

  protected:
    void Pressed(unsigned button) override;
};
