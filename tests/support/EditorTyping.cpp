/*
 * Sends key events to the widget that takes the editor's keys, then sets DocModified if no
 * key-down handler is bound to do so.
 */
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

void TypeCharactersIntoEditor(TMainForm& form, const QString& text) {
    QWidget* target = EditorKeyTarget(form);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An emoji stored as a surrogate pair gives n = 2, and the extra step of n - 1 below skips
        // its second half. An unpaired surrogate is sent alone.
        const qsizetype n =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QString typed = text.mid(i, n);
        QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, typed, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, typed, Qt::NoModifier);
        i += n - 1;
    }
    if (!form.RichEdit->OnKeyDown) DocModified = 1;
}
