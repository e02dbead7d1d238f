/*
 * Points XDG_CONFIG_HOME at a temporary folder, and reads and writes the hive file below it
 * directly. The environment is shared by the whole process, so objects whose lives overlap must
 * end in reverse order.
 */
#include "tests/support/FreshConfig.h"

#include <QDir>
#include <QFile>

FreshConfig::FreshConfig() {
    // An unset variable leaves saved_ empty, which the destructor tells apart from one set to an
    // empty value.
    if (qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) saved_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
}

FreshConfig::~FreshConfig() {
    if (saved_) {
        qputenv("XDG_CONFIG_HOME", *saved_);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

QString FreshConfig::HiveFolder() const { return dir_.path() + QStringLiteral("/quillet"); }
QString FreshConfig::HivePath() const { return HiveFolder() + QStringLiteral("/user.reg"); }
bool FreshConfig::HiveExists() const { return QFile::exists(HivePath()); }

QByteArray FreshConfig::HiveBytes() const {
    QFile f(HivePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void FreshConfig::WriteHive(const QByteArray& text) const {
    // The temporary folder starts out empty, and QFile does not create missing folders.
    QDir().mkpath(HiveFolder());
    QFile f(HivePath());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
}

std::optional<TRegHive> FreshConfig::Hive() const {
    if (!HiveExists()) return std::nullopt;
    return TRegHive::Parse(HiveBytes());
}

const TRegKey* FreshConfig::SettingsKey(const TRegHive& hive) const {
    return hive.Find(QStringLiteral("Software\\Quillet"));
}

QByteArray HiveWithKey(const QByteArray& valueLines) {
    return "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quillet]\n" + valueLines;
}
