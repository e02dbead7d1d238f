// The main window's composition: the frame from its form definition, the pictures, the bars'
// sizes, the editor's looks and the dialogs' presets. The commands come from MainCommands.cpp.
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
#include <array>

#include "forms/main/MainPictures.h"
#include "forms/main/MainUnit.h"
#include "platform/shell/Accessibility.h"
#include "ui_MainForm.h"

namespace {

// The bars and the editor show no text of their own to name them by.
void NameControls(TMainForm& form) {
    InstallAccessibleFactories();
    ReportFocusAtProxyOnly(form.RichEdit);
    const auto name = [](const char* text) {
        return QCoreApplication::translate("TMainForm", text);
    };
    // Qt names a toolbar by its window title.
    const QString toolbar = name(QT_TRANSLATE_NOOP("TMainForm", "Toolbar"));
    form.ToolBar->setWindowTitle(toolbar);
    SetAccessibleName(form.ToolBar, toolbar);
    // The button the toolbar shows when it is too narrow for its buttons.
    if (auto* more = form.ToolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        SetAccessibleName(more, name(QT_TRANSLATE_NOOP("TMainForm", "More buttons")));
    // A popup menu is named as the item that opens it.
    for (QMenu* menu : form.Menu->findChildren<QMenu*>()) {
        QString title = menu->title();
        title.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        SetAccessibleName(menu, title);
    }
    SetAccessibleName(form.centralWidget(), name(QT_TRANSLATE_NOOP("TMainForm", "Document")));
    if (auto* grip = form.StatusBar->findChild<QSizeGrip*>())
        SetAccessibleName(grip, name(QT_TRANSLATE_NOOP("TMainForm", "Size grip")));
    SetAccessibleName(form.Menu, name(QT_TRANSLATE_NOOP("TMainForm", "Menu bar")));
    SetAccessibleName(form.RichEdit, name(QT_TRANSLATE_NOOP("TMainForm", "Document text")));
    SetAccessibleName(form.StatusBar, name(QT_TRANSLATE_NOOP("TMainForm", "Status bar")));
    if (auto* progress = form.StatusBar->findChild<QLabel*>(QStringLiteral("LoadProgress")))
        SetAccessibleName(progress, name(QT_TRANSLATE_NOOP("TMainForm", "Reading progress")));
}

// ImageList1, one picture a role: the desktop theme's where it has one, ours otherwise.
struct ImageRole {
    const char* themeName;
    const char* fallback;
};

const std::array<ImageRole, Picture::Count> kImageRoles = {{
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
}};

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

}  // namespace

static void InitResources() {
    // The pictures live in the core library, which is static: register them explicitly.
    Q_INIT_RESOURCE(resources);
}

void TMainForm::ComposeFromDefinition() {
    InitResources();
    Ui::TMAINFORM frame;
    frame.setupUi(this);
    RichEdit = frame.RichEdit;
    StatusBar = frame.StatusBar;
    Menu = frame.Menu;
    ToolBar = frame.ToolBar;
    File1 = frame.File1;
    Edit1 = frame.Edit1;
    SettingsMenu = frame.SettingsMenu;
    const QIcon appIcon(QStringLiteral(":/icons/quillet.svg"));
    setWindowIcon(appIcon);
    QApplication::setWindowIcon(appIcon);  // the task bar's and the dialogs' icon

    ImageList1 = MakeImageList();
    ToolBar->setFixedHeight(kToolBarHeight);
    ToolBar->setContentsMargins(5, 1, 1, 1);  // Indent 5, BorderWidth 1
    ToolBar->toggleViewAction()->setVisible(false);
    ComposeCommands();
    SetMenuImages(Menu, &ImageList1);

    RichEdit->SetMenuBar(Menu);
    RichEdit->SetColor(kEditorColor);
    // The editor is given its font once, when the settings are applied: each font it is given
    // is measured glyph by glyph.
    definitionFont_ = TFont{QStringLiteral("Courier New"), 10, clWindowText, 0};
    RichEdit->SetWordWrap(true);

    StatusBar->setFixedHeight(kStatusBarHeight);
    statusText_ = new QLabel(tr("Quillet - a plain-text editor"), StatusBar);
    statusText_->setObjectName(QStringLiteral("StatusBarText"));
    StatusBar->addWidget(statusText_, 1);
    loadProgress_ = new QLabel(StatusBar);
    loadProgress_->setObjectName(QStringLiteral("LoadProgress"));
    loadProgress_->hide();
    StatusBar->addPermanentWidget(loadProgress_);

    OpenText.Owner = this;
    OpenText.Filter = QStringLiteral("Text Files|*.txt|Documents|*.doc|All Files|*.*");
    OpenText.DefaultExt = QStringLiteral("*.txt");
    SaveDialog.Owner = this;
    SaveDialog.Filter = QStringLiteral("Text File|*.txt");
    SaveDialog.DefaultExt = QStringLiteral("*.txt");
    FontDialog.Owner = this;
    FontDialog.Font = TFont{QStringLiteral("MS Sans Serif"), 8, clWindowText, 0};
    ColorPicker.Owner = this;
    PrintDialog.Owner = this;
    PrintSetupDialog.Owner = this;
    FindDialog.Owner = this;
    ReplaceDialog.Owner = this;

    NameControls(*this);
}
