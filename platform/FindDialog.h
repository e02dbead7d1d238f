#pragma once

#include <QPoint>
#include <QString>
#include <functional>

// The find options a dialog carries, with their member numbers as bit positions.
enum TFindOption : unsigned {
    frDown = 1u << 0,
    frFindNext = 1u << 1,
    frHideUpDown = 1u << 4,
    frMatchCase = 1u << 5,
    frDisableUpDown = 1u << 7,
    frReplace = 1u << 9,
    frReplaceAll = 1u << 10,
    frWholeWord = 1u << 11,
};

// The modeless find dialog: its texts, boxes and position last for the run.
class TFindDialog {
  public:
    QString FindText;
    unsigned Options = frDown;
    QPoint Position{-1, -1};
    std::function<void()> OnFind;
};

// The modeless replace dialog.
class TReplaceDialog : public TFindDialog {
  public:
    QString ReplaceText;
    std::function<void()> OnReplace;
};
