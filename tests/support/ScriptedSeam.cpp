/*
 * Keeps expected prompts in a queue and answers the editor's modal calls from its front. The
 * Expect methods append steps; MessageBox and the Execute overloads take one step each through
 * NextStepIs, which records a mismatch in failures_. Steps left over at the end count as failures
 * as well, so order and number both matter.
 */
#include "tests/support/ScriptedSeam.h"

#include "platform/dialogs/MessageBox.h"
#include "platform/shell/Application.h"

ScriptedSeam::ScriptedSeam() { SetModalSeam(this); }
// Clears the seam rather than restoring an earlier one, so two of these should not be alive
// together.
ScriptedSeam::~ScriptedSeam() { SetModalSeam(nullptr); }

void ScriptedSeam::ExpectMessageBox(const QString& text, const QString& caption, unsigned style,
                                    int answer) {
    script_.push_back({QStringLiteral("message box"), text, caption, style, answer, {}});
}

void ScriptedSeam::ExpectErrorBox(const QString& text) {
    // The title is read now, so a later change of it would make the step fail to match.
    ExpectMessageBox(text, Application->Title(), MB_OK | MB_ICONSTOP, IDOK);
}

namespace {
// Lets one Step type hold answers for every dialog class. The cast is valid only because the kind
// text is compared first, so each kind must name the same class in its Expect method and its
// Execute overload.
template <class D>
std::function<bool(void*)> Erase(std::function<bool(D&)> answer) {
    return [answer = std::move(answer)](void* d) { return answer(*static_cast<D*>(d)); };
}
}  // namespace

void ScriptedSeam::ExpectOpenDialog(std::function<bool(TOpenDialog&)> answer) {
    script_.push_back({QStringLiteral("open dialog"), {}, {}, 0, 0, Erase(std::move(answer))});
}
void ScriptedSeam::ExpectSaveDialog(std::function<bool(TSaveDialog&)> answer) {
    script_.push_back({QStringLiteral("save dialog"), {}, {}, 0, 0, Erase(std::move(answer))});
}
void ScriptedSeam::ExpectFontDialog(std::function<bool(TFontDialog&)> answer) {
    script_.push_back({QStringLiteral("font dialog"), {}, {}, 0, 0, Erase(std::move(answer))});
}
void ScriptedSeam::ExpectColorDialog(std::function<bool(TColorDialog&)> answer) {
    script_.push_back({QStringLiteral("colour dialog"), {}, {}, 0, 0, Erase(std::move(answer))});
}
void ScriptedSeam::ExpectPrintDialog(std::function<bool(TPrintDialog&)> answer) {
    script_.push_back({QStringLiteral("print dialog"), {}, {}, 0, 0, Erase(std::move(answer))});
}
void ScriptedSeam::ExpectPrinterSetupDialog(std::function<bool(TPrinterSetupDialog&)> answer) {
    script_.push_back(
        {QStringLiteral("printer setup dialog"), {}, {}, 0, 0, Erase(std::move(answer))});
}

QString ScriptedSeam::Report() const {
    QStringList lines = failures_;
    for (const Step& s : script_) {
        lines << QStringLiteral("expected but never asked: %1 \"%2\"").arg(s.kind, s.text);
    }
    return lines.join(u'\n');
}

// The step is removed before its kind is compared, so a mismatch uses it up too. With a font
// dialog scripted before a print dialog, an unexpected message box consumes the font step, and the
// next prompt is compared with the print step.
bool ScriptedSeam::NextStepIs(const QString& kind, const QString& what, Step& step) {
    if (script_.empty()) {
        failures_ << QStringLiteral("unexpected %1 %2").arg(kind, what);
        return false;
    }
    step = script_.front();
    script_.pop_front();
    if (step.kind != kind) {
        failures_ << QStringLiteral("expected %1 \"%2\", got %3 %4")
                         .arg(step.kind, step.text, kind, what);
        return false;
    }
    return true;
}

int ScriptedSeam::MessageBox(QWidget*, const QString& text, const QString& caption,
                             unsigned style) {
    const QString what = QStringLiteral("\"%1\" captioned \"%2\" style 0x%3")
                             .arg(text, caption, QString::number(style, 16));
    Step step;
    if (!NextStepIs(QStringLiteral("message box"), what, step)) return IDCANCEL;
    if (step.text != text || step.caption != caption || step.style != style) {
        failures_ << QStringLiteral(
                         "expected message box \"%1\" captioned \"%2\" style 0x%3, got %4")
                         .arg(step.text, step.caption, QString::number(step.style, 16), what);
        return IDCANCEL;
    }
    return step.answer;
}

// Beeps are only counted; they use no step and do not affect Done().
void ScriptedSeam::MessageBeep(unsigned) { ++beeps_; }

template <class D>
bool ScriptedSeam::RunDialog(const QString& kind, D& dialog) {
    Step step;
    if (!NextStepIs(kind, QString(), step)) return false;
    // Safe to call because a matching kind means the step came from a dialog expectation; message
    // box steps carry an empty function. The step is already off the queue, so a prompt raised
    // inside the answer meets the next one.
    return step.dialog(&dialog);
}

bool ScriptedSeam::Execute(TOpenDialog& d) { return RunDialog(QStringLiteral("open dialog"), d); }
bool ScriptedSeam::Execute(TSaveDialog& d) { return RunDialog(QStringLiteral("save dialog"), d); }
bool ScriptedSeam::Execute(TFontDialog& d) { return RunDialog(QStringLiteral("font dialog"), d); }
bool ScriptedSeam::Execute(TColorDialog& d) {
    return RunDialog(QStringLiteral("colour dialog"), d);
}
bool ScriptedSeam::Execute(TPrintDialog& d) { return RunDialog(QStringLiteral("print dialog"), d); }
bool ScriptedSeam::Execute(TPrinterSetupDialog& d) {
    return RunDialog(QStringLiteral("printer setup dialog"), d);
}
