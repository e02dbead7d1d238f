#include "tests/support/EditorTyping.h"

#include <QTest>

#include "forms/main/MainUnit.h"
#include "forms/main/Stringslib.h"

QWidget* EditorKeyTarget(TMainForm& form) {
    // Keys go where the editor's focus goes.
    QWidget* target = form.RichEdit->focusProxy();
    return target ? target : form.RichEdit;
}

void TypeIntoEditor(TMainForm& form, const QString& text) {
    QTest::keyClicks(EditorKeyTarget(form), text);
    if (!form.RichEdit->OnKeyDown) DocModified = 1;
}
