#include "platform/shell/InstalledData.h"

#include <QCoreApplication>
#include <QDir>

QString InstalledDataFile(const QString& name) {
    // QUILLET_DATA_FROM_BIN: the data folder relative to the program's folder, as installed.
    const QDir data(QCoreApplication::applicationDirPath() + u'/' +
                    QStringLiteral(QUILLET_DATA_FROM_BIN));
    return QDir::cleanPath(data.filePath(name));
}
