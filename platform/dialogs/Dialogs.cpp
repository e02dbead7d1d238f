#include "platform/dialogs/Dialogs.h"

#include <QStringList>

#include "platform/dialogs/ModalSeam.h"

bool TOpenDialog::Execute() { return ModalSeam().Execute(*this); }
bool TSaveDialog::Execute() { return ModalSeam().Execute(*this); }
bool TFontDialog::Execute() {
    if (!ModalSeam().Execute(*this)) return false;
    Font.Name.truncate(kMaxFaceName);
    return true;
}
bool TColorDialog::Execute() { return ModalSeam().Execute(*this); }

QStringList FilterToNameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out;
}
