/*
 * Keeps one modeless window per dialog object, built on the first Execute and only hidden when it
 * closes, so later openings reuse it. FillBoxes copies the stored texts and options into the boxes
 * as the window opens. A click on a search button goes the other way: ReadBoxes stores what the
 * boxes hold, then the virtual Pressed raises the event, so a handler sees current values. Text
 * typed without such a click is not stored, and the next opening overwrites it.
 */
#include "platform/dialogs/FindDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "platform/shell/BringToFront.h"
#include "platform/shell/FormBounds.h"

namespace {

constexpr int kMaxTextLength = 255;

// A one-line box: a line break that arrives in it (a paste, say) ends the text there, as
// in a single-line edit control.
QLineEdit* TextBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(kMaxTextLength);
    QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString& text) {
        // Setting the cut text raises textChanged again, but that text has no break left, so the
        // nested call ends here. "ab\ncd" becomes "ab".
        const qsizetype cut = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (cut >= 0) box->setText(text.left(cut));
    });
    return box;
}

QPushButton* Button(QWidget* parent, const QString& caption, const char* name) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // In a QDialog a push button is auto-default unless told otherwise, and would take Enter from
    // Find Next while it has the focus.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The dialog's window, one class for both dialogs: the replace parts exist only when the
// dialog has a replace text.
class TFindDialog::Window : public QDialog {
  public:
    Window(TFindDialog& dialog, bool withReplace) : QDialog(dialog.Owner), dialog_(dialog) {
        setWindowTitle(withReplace ? tr("Replace") : tr("Find"));
        FindBox = TextBox(this, "FindTextBox");
        auto* texts = new QFormLayout;
        texts->addRow(tr("Fi&nd what:"), FindBox);
        if (withReplace) {
            ReplaceBox = TextBox(this, "ReplaceTextBox");
            texts->addRow(tr("Re&place with:"), ReplaceBox);
        }
        WholeWordBox = new QCheckBox(tr("Match &whole word only"), this);
        WholeWordBox->setObjectName(QStringLiteral("WholeWordBox"));
        MatchCaseBox = new QCheckBox(tr("Match &case"), this);
        MatchCaseBox->setObjectName(QStringLiteral("MatchCaseBox"));
        auto* left = new QVBoxLayout;
        left->addLayout(texts);
        left->addWidget(WholeWordBox);
        left->addWidget(MatchCaseBox);
        left->addStretch();

        auto* buttons = new QVBoxLayout;
        FindNextButton = Button(this, tr("&Find Next"), "FindNextButton");
        FindNextButton->setDefault(true);  // Enter in a box presses it
        Connect(FindNextButton, frFindNext);
        buttons->addWidget(FindNextButton);
        if (withReplace) {
            ReplaceButton = Button(this, tr("&Replace"), "ReplaceButton");
            ReplaceAllButton = Button(this, tr("Replace &All"), "ReplaceAllButton");
            Connect(ReplaceButton, frReplace);
            Connect(ReplaceAllButton, frReplaceAll);
            buttons->addWidget(ReplaceButton);
            buttons->addWidget(ReplaceAllButton);
        }
        CancelButton = Button(this, tr("Cancel"), "CancelButton");
        connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(CancelButton);
        buttons->addStretch();

        auto* layout = new QHBoxLayout(this);
        layout->addLayout(left, 1);
        layout->addLayout(buttons);
        layout->setSizeConstraint(QLayout::SetFixedSize);

        // The buttons that search need something to search for.
        connect(FindBox, &QLineEdit::textChanged, this, [this] { EnableButtons(); });
        // Filling an empty box with an empty FindText raises no textChanged, so the first state
        // has to be set by hand.
        EnableButtons();
    }

    QLineEdit* FindBox = nullptr;
    QLineEdit* ReplaceBox = nullptr;
    QCheckBox* WholeWordBox = nullptr;
    QCheckBox* MatchCaseBox = nullptr;
    QPushButton* FindNextButton = nullptr;
    QPushButton* ReplaceButton = nullptr;
    QPushButton* ReplaceAllButton = nullptr;
    QPushButton* CancelButton = nullptr;

  protected:
    // A spontaneous hide comes from the window system, as when the window is minimized, and does
    // not count as closing. pos() includes the frame, as does the point move() takes in
    // SetPosition.
    void hideEvent(QHideEvent* event) override {
        // Where the user left it is where it opens next time.
        if (!event->spontaneous()) dialog_.position_ = pos();
        QDialog::hideEvent(event);
    }

  private:
    void Connect(QPushButton* button, unsigned option) {
        connect(button, &QPushButton::clicked, this, [this, option] {
            dialog_.ReadBoxes(option);
            dialog_.Pressed(option);
        });
    }

    void EnableButtons() {
        // Reads the box, not the signal's text: after a paste of "\nabc" the outer signal still
        // carries the uncut text while the box is already empty.
        const bool any = !FindBox->text().isEmpty();
        for (QPushButton* b : {FindNextButton, ReplaceButton, ReplaceAllButton}) {
            if (b) b->setEnabled(any);
        }
    }

    TFindDialog& dialog_;
};

TFindDialog::TFindDialog() = default;

TFindDialog::TFindDialog(QString* replaceText) : replaceText_(replaceText) {}

// The owner, as Qt parent, may have deleted the window already; the QPointer is then null and the
// delete does nothing. A TReplaceDialog's ReplaceText is gone by this point, so nothing on this
// path may read the boxes.
TFindDialog::~TFindDialog() { delete window_.data(); }

QWidget* TFindDialog::Handle() const { return window_.data(); }

void TFindDialog::SetPosition(QPoint point) {
    // While the window is open, position_ does not follow the user's dragging, so setting the same
    // point again leaves a dragged window where it is.
    if (window_ && window_->isVisible() && point != position_) window_->move(point);
    position_ = point;
}

bool TFindDialog::Execute() {
    // Owner is read only here: set it before the first Execute, as a later change does not reach
    // an existing window.
    if (!window_) window_ = new Window(*this, replaceText_ != nullptr);
    if (!window_->isVisible()) {
        FillBoxes();
        if (position_ != QPoint(-1, -1)) PlaceFormFrame(*window_, position_);
        window_->show();
        window_->FindBox->selectAll();
        window_->FindBox->setFocus();
    }
    BringToFront(*window_);
    return true;
}

void TFindDialog::FillBoxes() {
    window_->FindBox->setText(FindText);
    // ReplaceBox exists only when replaceText_ is set, so this test also guards the pointer.
    if (window_->ReplaceBox) window_->ReplaceBox->setText(*replaceText_);
    window_->WholeWordBox->setChecked(Options & frWholeWord);
    window_->MatchCaseBox->setChecked(Options & frMatchCase);
}

void TFindDialog::ReadBoxes(unsigned button) {
    FindText = window_->FindBox->text();
    if (window_->ReplaceBox) *replaceText_ = window_->ReplaceBox->text();
    // Clears the old button and box bits but keeps any others the caller set. Options of 0x220
    // (frReplace and frMatchCase), with Find Next pressed and Match case still ticked, becomes
    // 0x22.
    Options &= ~(frFindNext | frReplace | frReplaceAll | frWholeWord | frMatchCase);
    Options |= button;
    if (window_->WholeWordBox->isChecked()) Options |= frWholeWord;
    if (window_->MatchCaseBox->isChecked()) Options |= frMatchCase;
}

void TFindDialog::Pressed(unsigned button) {
    // Calling an empty std::function throws, so an event without a handler is skipped.
    if (button == frFindNext && OnFind) OnFind();
}

// ReplaceText is not yet constructed when its address is passed; the base constructor may store
// the pointer but not read through it.
TReplaceDialog::TReplaceDialog() : TFindDialog(&ReplaceText) {}

void TReplaceDialog::Pressed(unsigned button) {
    if (button == frFindNext) {
        TFindDialog::Pressed(button);
    } else if (OnReplace) {
        OnReplace();
    }
}
