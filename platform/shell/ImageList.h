#pragma once

#include <QIcon>
#include <vector>

class QAction;
class QMenuBar;

// A list of pictures by index, for toolbar buttons and menu items.
class TImageList {
  public:
    TImageList() = default;
    explicit TImageList(std::vector<QIcon> icons) : icons_(std::move(icons)) {}
    int Count() const { return static_cast<int>(icons_.size()); }
    QIcon Icon(int index) const;

  private:
    std::vector<QIcon> icons_;
};

// The picture index of a menu item or button; -1 for none.
void SetImageIndex(QAction* action, int index);
int ImageIndex(const QAction* action);

// The menu bar draws its items' pictures from `images`, or none while it is null.
void SetMenuImages(QMenuBar* menuBar, const TImageList* images);
