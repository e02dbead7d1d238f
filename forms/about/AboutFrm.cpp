/*
 * Builds the about box from its form definition, fills its memo with text given from outside and
 * runs it modally. The constructor must have run before LoadMemo or ShowModal, since it sets the
 * component pointers they rely on. LoadMemo may be called before each showing, as it leaves the
 * memo alone when the text is unchanged.
 */
#include "forms/about/AboutFrm.h"

#include <QIcon>
#include <QKeyEvent>
#include <array>

#include "forms/Binding.h"
#include "platform/Exception.h"
#include "platform/TextRules.h"
#include "platform/shell/FormBounds.h"
#include "ui_AboutForm.h"

TAboutForm* AboutForm = nullptr;

namespace {

constexpr int kPictureSize = 32;
// toRawText separates paragraphs with U+2029; LoadMemo turns it into a newline before comparing.
constexpr QChar kBlockBreak(0x2029);

using A = TAboutForm;

const auto kBindings = std::to_array<TBinding<TAboutForm, QPushButton>>({
    {&A::OKButton, &A::OKButtonClick},
});

}  // namespace

TAboutForm::TAboutForm() : QDialog(nullptr) {
    Ui::TABOUTFORM definition;
    definition.setupUi(this);
    Panel1 = definition.Panel1;
    ProgramIcon = definition.ProgramIcon;
    ProductName = definition.ProductName;
    Version = definition.Version;
    Memo = definition.Memo;
    OKButton = definition.OKButton;
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    ProgramIcon->setPixmap(
        QIcon(QStringLiteral(":/icons/quillet.svg")).pixmap(kPictureSize, kPictureSize));
    // Read-only, but its text can be selected and copied from the keyboard too.
    Memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    BindHandlers(this, kBindings);
}

void TAboutForm::LoadMemo(const QByteArray& text, TextEncoding::Encoding encoding) {
    // Checked first, so a text that is too long leaves the memo as it was.
    if (text.size() > kMemoCapacity) {
        throw EInvalidOperation(QStringLiteral("Text exceeds memo capacity"));
    }
    const QString memoText = TextRules::ForDisplay(text, encoding);
    QString shown = Memo->document()->toRawText();
    shown.replace(kBlockBreak, u'\n');
    if (memoText == shown) return;
    Memo->setPlainText(memoText);
}

int TAboutForm::ShowModal() {
    if (!shownBefore_) {
        shownBefore_ = true;
        CentreFormOnScreen(*this);
    }
    return exec();
}

// Closing a QDialog this way rejects it, so ShowModal returns the same result for OK as for the
// close box.
void TAboutForm::OKButtonClick() { close(); }

void TAboutForm::keyPressEvent(QKeyEvent* event) {
    // QDialog would close on Esc; accepting the key here keeps it from the base class.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
