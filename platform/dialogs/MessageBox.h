#pragma once

#include <QString>

class QWidget;

// Message-box styles and results, with the values the editor's callers rely on.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// A modal message box. It goes through the modal seam, so a test answers it from a script.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style);

// The system's default sound.
void MessageBeep(unsigned type);
