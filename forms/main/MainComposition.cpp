// The main window's composition: what its form definition cannot say in Qt's own terms
// (shortcuts as stored values, picture indexes, the dialogs' presets) is set here from tables.
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSizeGrip>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "forms/main/MainUnit.h"
#include "platform/ShortCut.h"
#include "platform/shell/Accessibility.h"

namespace {

struct MenuItemLook {
    QAction* Ui::TMAINFORM::*item;
    TShortCut shortCut;
    int imageIndex;
};

constexpr TShortCut kCtrl = scCtrl;

const MenuItemLook kMenuItems[] = {
    {&Ui::TMAINFORM::New1, kCtrl | 'N', 6},
    {&Ui::TMAINFORM::Open1, kCtrl | 'O', 7},
    {&Ui::TMAINFORM::Save1, kCtrl | 'S', 8},
    {&Ui::TMAINFORM::SaveAs1, 0, -1},
    {&Ui::TMAINFORM::Print1, kCtrl | 'P', 14},
    {&Ui::TMAINFORM::PrintSetup1, 0, 9},
    {&Ui::TMAINFORM::Exit1, 0, -1},
    {&Ui::TMAINFORM::UndoMenu, kCtrl | 'Z', 3},
    {&Ui::TMAINFORM::SelectAllBtn, kCtrl | 'A', -1},
    {&Ui::TMAINFORM::Cut1, kCtrl | 'X', 0},
    {&Ui::TMAINFORM::Copy1, kCtrl | 'C', 1},
    {&Ui::TMAINFORM::Paste1, kCtrl | 'V', 2},
    {&Ui::TMAINFORM::Find1, kCtrl | 'F', 12},
    {&Ui::TMAINFORM::Replace1, 0, 13},
    {&Ui::TMAINFORM::Font, 0, -1},
    {&Ui::TMAINFORM::BackColor, kCtrl | 'B', -1},
    {&Ui::TMAINFORM::ToolBarMenu, 0, -1},
    {&Ui::TMAINFORM::StatusBarMenu, 0, -1},
    {&Ui::TMAINFORM::PrefsMenu, 0, -1},
    {&Ui::TMAINFORM::AboutMenu, 0, -1},
};

struct ToolButtonLook {
    QAction* Ui::TMAINFORM::*button;
    int imageIndex;
};

const ToolButtonLook kToolButtons[] = {
    {&Ui::TMAINFORM::NewBtn, 6},          {&Ui::TMAINFORM::ToolButton2, 7},
    {&Ui::TMAINFORM::ToolButton3, 8},     {&Ui::TMAINFORM::CutBtn, 0},
    {&Ui::TMAINFORM::CopyBtn, 1},         {&Ui::TMAINFORM::PasteBtn, 2},
    {&Ui::TMAINFORM::PrintBtn, 14},       {&Ui::TMAINFORM::PropertiesBtn, 10},
    {&Ui::TMAINFORM::CloseToolBarBtn, 5},
};

// What a screen reader calls the controls that show no text of their own. The toolbar's
// buttons show no captions and no hints, so this is the only name they have.
struct ToolButtonName {
    QAction* Ui::TMAINFORM::*button;
    const char* name;
};

const ToolButtonName kToolButtonNames[] = {
    {&Ui::TMAINFORM::NewBtn, QT_TRANSLATE_NOOP("TMainForm", "New")},
    {&Ui::TMAINFORM::ToolButton2, QT_TRANSLATE_NOOP("TMainForm", "Open")},
    {&Ui::TMAINFORM::ToolButton3, QT_TRANSLATE_NOOP("TMainForm", "Save")},
    {&Ui::TMAINFORM::CutBtn, QT_TRANSLATE_NOOP("TMainForm", "Cut")},
    {&Ui::TMAINFORM::CopyBtn, QT_TRANSLATE_NOOP("TMainForm", "Copy")},
    {&Ui::TMAINFORM::PasteBtn, QT_TRANSLATE_NOOP("TMainForm", "Paste")},
    {&Ui::TMAINFORM::PrintBtn, QT_TRANSLATE_NOOP("TMainForm", "Print")},
    {&Ui::TMAINFORM::PropertiesBtn, QT_TRANSLATE_NOOP("TMainForm", "Preferences")},
    {&Ui::TMAINFORM::CloseToolBarBtn, QT_TRANSLATE_NOOP("TMainForm", "Close toolbar")},
};

QString Translated(const char* text) { return QCoreApplication::translate("TMainForm", text); }

void NameControls(TMainForm& form) {
    InstallAccessibleFactories();
    ReportFocusAtProxyOnly(form.RichEdit);
    for (const ToolButtonName& entry : kToolButtonNames) {
        if (QWidget* w = form.ToolBar->widgetForAction(form.*entry.button)) {
            SetAccessibleName(w, Translated(entry.name));
        }
    }
    // Qt names a toolbar by its window title.
    const QString toolbar = Translated(QT_TRANSLATE_NOOP("TMainForm", "Toolbar"));
    form.ToolBar->setWindowTitle(toolbar);
    SetAccessibleName(form.ToolBar, toolbar);
    // The button the toolbar shows when it is too narrow for its buttons.
    if (auto* more = form.ToolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        SetAccessibleName(more, Translated(QT_TRANSLATE_NOOP("TMainForm", "More buttons")));
    // A popup menu is named as the item that opens it.
    for (QMenu* menu : form.Menu->findChildren<QMenu*>()) {
        QString name = menu->title();
        name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        SetAccessibleName(menu, name);
    }
    SetAccessibleName(form.ClientArea, Translated(QT_TRANSLATE_NOOP("TMainForm", "Document")));
    if (auto* grip = form.StatusBar->findChild<QSizeGrip*>())
        SetAccessibleName(grip, Translated(QT_TRANSLATE_NOOP("TMainForm", "Size grip")));
    SetAccessibleName(form.Menu, Translated(QT_TRANSLATE_NOOP("TMainForm", "Menu bar")));
    SetAccessibleName(form.RichEdit, Translated(QT_TRANSLATE_NOOP("TMainForm", "Document text")));
    SetAccessibleName(form.StatusBar, Translated(QT_TRANSLATE_NOOP("TMainForm", "Status bar")));
}

// ImageList1, one picture a role: the desktop theme's where it has one, ours otherwise.
struct ImageRole {
    const char* themeName;
    const char* fallback;
};

const ImageRole kImageRoles[16] = {
    {"edit-cut", "cut"},
    {"edit-copy", "copy"},
    {"edit-paste", "paste"},
    {"edit-undo", "undo"},
    {"edit-redo", "redo"},
    {"window-close", "close"},
    {"document-new", "new"},
    {"document-open", "open"},
    {"document-save", "save"},
    {"document-print-preview", "print-preview"},
    {"document-properties", "properties"},
    {"help-contents", "help"},
    {"edit-find", "find"},
    {"edit-find-replace", "find-replace"},
    {"document-print", "print"},
    {"mail-message-new", "mail"},
};

TImageList MakeImageList() {
    std::vector<QIcon> icons;
    for (const ImageRole& role : kImageRoles) {
        const QIcon ours(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(role.fallback)));
        icons.push_back(QIcon::fromTheme(QLatin1String(role.themeName), ours));
    }
    return TImageList(std::move(icons));
}

constexpr TColor kEditorColor = 0x86B300;
constexpr int kToolBarHeight = 29;
constexpr int kStatusBarHeight = 19;
const QSize kToolButtonSize(23, 22);

}  // namespace

static void InitResources() {
    // The pictures live in the core library, which is static: register them explicitly.
    Q_INIT_RESOURCE(resources);
}

void TMainForm::ComposeFromDefinition() {
    InitResources();
    setupUi(this);
    const QIcon appIcon(QStringLiteral(":/icons/quillet.svg"));
    setWindowIcon(appIcon);
    QApplication::setWindowIcon(appIcon);  // the task bar's and the dialogs' icon

    ImageList1 = MakeImageList();
    for (const MenuItemLook& look : kMenuItems) {
        QAction* item = this->*look.item;
        item->setShortcut(ShortCutToKeySequence(look.shortCut));
        // The window takes shortcuts whichever of its widgets has the focus.
        item->setShortcutContext(Qt::WindowShortcut);
        SetImageIndex(item, look.imageIndex);
    }
    SetMenuImages(Menu, &ImageList1);

    ToolBar->setFixedHeight(kToolBarHeight);
    ToolBar->setContentsMargins(5, 1, 1, 1);  // Indent 5, BorderWidth 1
    ToolBar->toggleViewAction()->setVisible(false);
    for (const ToolButtonLook& look : kToolButtons) {
        QAction* button = this->*look.button;
        SetImageIndex(button, look.imageIndex);
        button->setIcon(ImageList1.Icon(look.imageIndex));
        if (QWidget* w = ToolBar->widgetForAction(button)) w->setFixedSize(kToolButtonSize);
    }

    RichEdit->SetMenuBar(Menu);
    RichEdit->SetColor(kEditorColor);
    RichEdit->SetFont(TFont{QStringLiteral("Courier New"), 10, clWindowText, 0});
    RichEdit->SetWordWrap(true);

    StatusBar->setFixedHeight(kStatusBarHeight);
    statusText_ = new QLabel(tr("Quillet - a plain-text editor"), StatusBar);
    statusText_->setObjectName(QStringLiteral("StatusBarText"));
    StatusBar->addWidget(statusText_, 1);

    OpenText.Owner = this;
    OpenText.Filter = QStringLiteral("Text Files|*.txt|Documents|*.doc|All Files|*.*");
    OpenText.DefaultExt = QStringLiteral("*.txt");
    SaveDialog.Owner = this;
    SaveDialog.Filter = QStringLiteral("Text File|*.txt");
    SaveDialog.DefaultExt = QStringLiteral("*.txt");
    FontDialog.Owner = this;
    FontDialog.Font = TFont{QStringLiteral("MS Sans Serif"), 8, clWindowText, 0};
    ColorPicker.Owner = this;
    ColorPicker.Options = cdFullOpen;
    PrintDialog.Owner = this;
    PrintSetupDialog.Owner = this;
    FindDialog.Owner = this;
    FindDialog.Options = frDown | frHideUpDown | frDisableUpDown;
    ReplaceDialog.Owner = this;
    ReplaceDialog.Options = frDown | frHideUpDown | frDisableUpDown;

    NameControls(*this);
}
