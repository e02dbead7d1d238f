// The main window's commands: every menu item and toolbar button is one row of its table,
// with all that makes it (caption, shortcut, picture, accessible name, handler).
#include <QCoreApplication>
#include <QTimer>
#include <array>
#include <string_view>
#include <utility>

#include "forms/Binding.h"
#include "forms/main/MainPictures.h"
#include "forms/main/MainUnit.h"
#include "platform/ShortCut.h"
#include "platform/shell/Accessibility.h"
#include "platform/shell/ImageList.h"

namespace {

using F = TMainForm;
using Handler = void (TMainForm::*)();

// How an item starts out. Ticked also makes the item checkable; the other two make plain items, so
// an item that starts unticked but can be ticked has no state here.
enum class ItemState { Enabled, Disabled, Ticked };

// One entry of a menu, created by ComposeCommands and connected by BindHandlers. A separator's row
// uses just menu, item and name. A row with any other caption needs a handler, because
// BindHandlers binds it without testing for null.
struct MenuItemRow {
    // Pointers to members rather than to objects: the table is constant and is applied to a window
    // through this->*, once that window has its menus.
    QMenu* TMainForm::*menu;
    QAction* TMainForm::*item;
    const char* name;
    const char* caption;  // "-" makes a separator
    // 0 where the item has no shortcut.
    TShortCut shortCut;
    int picture;
    ItemState state;
    Handler handler;
};

// Combined with a letter it makes a shortcut: kCtrl | 'S' is Ctrl+S.
constexpr TShortCut kCtrl = scCtrl;
constexpr ItemState kOn = ItemState::Enabled;

// Only marks the text for the translation tools and leaves the literal as it is. Translated looks
// it up later, when the window is composed. The context "TMainForm" has to be the same in both
// places, or the lookup finds nothing and the English text shows.
#define TR(text) QT_TRANSLATE_NOOP("TMainForm", text)

// The three menus, item by item, in order.
const auto kMenuItems = std::to_array<MenuItemRow>({
    {&F::File1, &F::New1, "New1", TR("&New"), kCtrl | 'N', Picture::New, kOn, &F::New1Click},
    {&F::File1, &F::Open1, "Open1", TR("&Open"), kCtrl | 'O', Picture::Open, kOn, &F::Open1Click},
    {&F::File1, &F::N3, "N3", "-", 0, Picture::None, kOn, nullptr},
    {&F::File1, &F::Save1, "Save1", TR("&Save"), kCtrl | 'S', Picture::Save, kOn, &F::OnSaveClick},
    {&F::File1, &F::SaveAs1, "SaveAs1", TR("Save &As..."), 0, Picture::None, kOn, &F::OnSaveAs},
    {&F::File1, &F::N2, "N2", "-", 0, Picture::None, kOn, nullptr},
    {&F::File1, &F::Print1, "Print1", TR("&Print"), kCtrl | 'P', Picture::Print, kOn,
     &F::Print1Click},
    {&F::File1, &F::PrintSetup1, "PrintSetup1", TR("Prin&t Setup..."), 0, Picture::PrintPreview,
     kOn, &F::PrintSetup1Click},
    {&F::File1, &F::N1, "N1", "-", 0, Picture::None, kOn, nullptr},
    {&F::File1, &F::Exit1, "Exit1", TR("E&xit"), 0, Picture::None, kOn, &F::Exit1Click},
    {&F::Edit1, &F::UndoMenu, "UndoMenu", TR("&Undo"), kCtrl | 'Z', Picture::Undo,
     ItemState::Disabled, &F::UndoMenuClick},
    {&F::Edit1, &F::N6, "N6", "-", 0, Picture::None, kOn, nullptr},
    {&F::Edit1, &F::SelectAllBtn, "SelectAllBtn", TR("Select &All"), kCtrl | 'A', Picture::None,
     kOn, &F::SelectAllBtnClick},
    {&F::Edit1, &F::Cut1, "Cut1", TR("Cu&t"), kCtrl | 'X', Picture::Cut, kOn, &F::Cut1Click},
    {&F::Edit1, &F::Copy1, "Copy1", TR("&Copy"), kCtrl | 'C', Picture::Copy, kOn, &F::Copy1Click},
    {&F::Edit1, &F::Paste1, "Paste1", TR("&Paste"), kCtrl | 'V', Picture::Paste, kOn,
     &F::Paste1Click},
    {&F::Edit1, &F::N5, "N5", "-", 0, Picture::None, kOn, nullptr},
    {&F::Edit1, &F::Find1, "Find1", TR("&Find..."), kCtrl | 'F', Picture::Find, kOn,
     &F::Find1Click},
    {&F::Edit1, &F::Replace1, "Replace1", TR("R&eplace..."), 0, Picture::FindReplace, kOn,
     &F::Replace1Click},
    {&F::SettingsMenu, &F::Font, "Font", TR("&Font..."), 0, Picture::None, kOn, &F::FontClick},
    {&F::SettingsMenu, &F::BackColor, "BackColor", TR("&BackColor..."), kCtrl | 'B', Picture::None,
     kOn, &F::BackColorClick},
    {&F::SettingsMenu, &F::N4, "N4", "-", 0, Picture::None, kOn, nullptr},
    {&F::SettingsMenu, &F::ToolBarMenu, "ToolBarMenu", TR("Toolbar"), 0, Picture::None,
     ItemState::Ticked, &F::ToolBarMenuClick},
    {&F::SettingsMenu, &F::StatusBarMenu, "StatusBarMenu", TR("StatusBar"), 0, Picture::None,
     ItemState::Ticked, &F::StatusBarMenuClick},
    {&F::SettingsMenu, &F::N8, "N8", "-", 0, Picture::None, kOn, nullptr},
    {&F::SettingsMenu, &F::PrefsMenu, "PrefsMenu", TR("&Preferences..."), 0, Picture::None, kOn,
     &F::PrefsMenuClick},
    {&F::SettingsMenu, &F::AboutMenu, "AboutMenu", TR("&About Quillet..."), 0, Picture::None, kOn,
     &F::AboutMenuClick},
});

// The toolbar's buttons show no captions and no hints, so the accessible name is the only
// name a screen reader has for them.
struct ToolButtonRow {
    // The button is an action of its own, apart from the menu item with the same handler.
    // Disabling Cut1, for example, leaves CutBtn enabled.
    QAction* TMainForm::*button;
    const char* name;
    int picture;                 // Picture::None makes a separator
    const char* accessibleName;  // none for a separator
    Handler handler;
};

// The toolbar, left to right.
const auto kToolButtons = std::to_array<ToolButtonRow>({
    {&F::NewBtn, "NewBtn", Picture::New, TR("New"), &F::New1Click},
    {&F::ToolButton4, "ToolButton4", Picture::None, nullptr, nullptr},
    {&F::ToolButton2, "ToolButton2", Picture::Open, TR("Open"), &F::Open1Click},
    {&F::ToolButton3, "ToolButton3", Picture::Save, TR("Save"), &F::OnSaveClick},
    {&F::ToolButton1, "ToolButton1", Picture::None, nullptr, nullptr},
    {&F::CutBtn, "CutBtn", Picture::Cut, TR("Cut"), &F::Cut1Click},
    {&F::CopyBtn, "CopyBtn", Picture::Copy, TR("Copy"), &F::Copy1Click},
    {&F::PasteBtn, "PasteBtn", Picture::Paste, TR("Paste"), &F::Paste1Click},
    {&F::ToolButton6, "ToolButton6", Picture::None, nullptr, nullptr},
    {&F::PrintBtn, "PrintBtn", Picture::Print, TR("Print"), &F::Print1Click},
    {&F::ToolButton5, "ToolButton5", Picture::None, nullptr, nullptr},
    {&F::PropertiesBtn, "PropertiesBtn", Picture::Properties, TR("Preferences"),
     &F::PrefsMenuClick},
    {&F::ToolButton8, "ToolButton8", Picture::None, nullptr, nullptr},
    {&F::ToolButton7, "ToolButton7", Picture::None, nullptr, nullptr},
    {&F::CloseToolBarBtn, "CloseToolBarBtn", Picture::Close, TR("Close toolbar"),
     &F::CloseToolBarBtnClick},
});

#undef TR

const QSize kToolButtonSize(23, 22);

// Gives back the text itself when no translation is installed for it.
QString Translated(const char* text) { return QCoreApplication::translate("TMainForm", text); }

// The owner is the parent and deletes the separator with itself.
QAction* MakeSeparator(QWidget* owner, const char* name) {
    auto* separator = new QAction(owner);
    separator->setSeparator(true);
    separator->setObjectName(QLatin1String(name));
    return separator;
}

// Compares the characters, since comparing two const char* would compare addresses. The caption
// must not be null.
bool IsSeparator(const MenuItemRow& row) { return std::string_view(row.caption) == "-"; }

// Only the toolbar can be tested by picture. In the menus Picture::None also stands in rows of
// real items, such as Exit1, which simply have no picture.
bool IsSeparator(const ToolButtonRow& row) { return row.picture == Picture::None; }

QAction* MakeItem(QWidget* owner, const MenuItemRow& row) {
    if (IsSeparator(row)) return MakeSeparator(owner, row.name);
    auto* item = new QAction(Translated(row.caption), owner);
    item->setObjectName(QLatin1String(row.name));
    item->setShortcut(ShortCutToKeySequence(row.shortCut));
    // The window takes shortcuts whichever of its widgets has the focus.
    item->setShortcutContext(Qt::WindowShortcut);
    SetImageIndex(item, row.picture);
    item->setEnabled(row.state != ItemState::Disabled);
    // Qt flips the mark of a checkable action before it emits triggered, so the handlers of
    // ToolBarMenu and StatusBarMenu start with the mark already changed.
    item->setCheckable(row.state == ItemState::Ticked);
    item->setChecked(row.state == ItemState::Ticked);
    return item;
}

}  // namespace

// Creates the actions and stores them in the window's members, which BindHandlers reads, so this
// has to run first. The menus, ToolBar and ImageList1 must be set up before it. Rows are appended
// in table order, which is the order on the screen.
void TMainForm::ComposeCommands() {
    for (const MenuItemRow& row : kMenuItems) {
        QAction* item = MakeItem(this, row);
        this->*row.item = item;
        (this->*row.menu)->addAction(item);
    }
    for (const ToolButtonRow& row : kToolButtons) {
        // Separators leave the loop here, before their null accessibleName could reach Translated.
        if (IsSeparator(row)) {
            this->*row.button = MakeSeparator(this, row.name);
            ToolBar->addAction(this->*row.button);
            continue;
        }
        auto* button = new QAction(this);
        button->setObjectName(QLatin1String(row.name));
        SetImageIndex(button, row.picture);
        // A button takes its icon from the list at once, so ImageList1 must already be filled; a
        // menu item is given only the index in MakeItem.
        button->setIcon(ImageList1.Icon(row.picture));
        this->*row.button = button;
        ToolBar->addAction(button);
        // The toolbar makes the widget when the action is added, so it can be asked for only after
        // addAction. Size and accessible name belong to that widget, not to the action.
        if (QWidget* w = ToolBar->widgetForAction(button)) {
            w->setFixedSize(kToolButtonSize);
            SetAccessibleName(w, Translated(row.accessibleName));
        }
    }
}

// To be called once for a window: connections add up, and a second call would make each click run
// its handler twice.
void TMainForm::BindHandlers() {
    for (const MenuItemRow& row : kMenuItems) {
        if (!IsSeparator(row)) Bind(this->*row.item, this, row.handler);
    }
    for (const ToolButtonRow& row : kToolButtons) {
        if (!IsSeparator(row)) Bind(this->*row.button, this, row.handler);
    }
    // The events of the editor and of the two search dialogs.
    RichEdit->OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) {
        // GuardedHandler takes handlers without parameters, so this one, which passes on the key
        // and modifiers, calls Guarded itself.
        Guarded([this, key, shift] { OnKeyDown(key, shift); });
    };
    RichEdit->OnChange = GuardedHandler(this, &F::RichEditChange);
    RichEdit->OnEdit = [this](qsizetype position, qsizetype removedLength,
                              const QByteArray& inserted) {
        JournalEdit(position, removedLength, inserted);
    };
    // The ends of a run that come from outside: a signal, the session's log-off query.
    Application->OnTerminationSignal = [this] { OnTerminationSignal(); };
    // The answer has to go back to the caller, which a GuardedHandler, returning nothing, could
    // not do.
    Application->OnLogOffQuery = [this](bool mayInteract) { return OnLogOffQuery(mayInteract); };
    // Files dropped on the window or its editor are opened.
    setAcceptDrops(true);
    RichEdit->OnDropFiles = [this](const QStringList& files) { DropFiles(files); };
    RichEdit->OnSourceShortened = GuardedHandler(this, &F::ReportSourceShortened);
    RichEdit->OnLoadProgress = [this](qint64 done, qint64 total) { ShowLoadProgress(done, total); };
    RichEdit->OnReadFailed = GuardedHandler(this, &F::ReportReadFailed);
    // With a single shot and an interval of 0 the timer fires once, as soon as control is back in
    // the event loop. The files are thus opened outside the event that started it.
    dropTimer_ = new QTimer(this);
    dropTimer_->setSingleShot(true);
    dropTimer_->setInterval(0);
    // The list is emptied before the files are opened. It does not come up again if opening fails,
    // and files added meanwhile start a new list.
    connect(dropTimer_, &QTimer::timeout, this,
            [this] { Guarded([this] { OpenDroppedFiles(std::exchange(droppedFiles_, {})); }); });
    // Both dialogs have an OnFind, each with its own handler, so a search from the replace dialog
    // goes to OnFindReplace.
    FindDialog.OnFind = GuardedHandler(this, &F::OnFindCommand);
    ReplaceDialog.OnFind = GuardedHandler(this, &F::OnFindReplace);
    ReplaceDialog.OnReplace = GuardedHandler(this, &F::OnReplaceCommand);
}
