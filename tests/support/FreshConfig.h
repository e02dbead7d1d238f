#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>

#include "platform/registry/RegistryHive.h"

// A settings folder of its own for one test: XDG_CONFIG_HOME points into a fresh temporary
// folder while the object lives, and is put back afterwards.
class FreshConfig {
  public:
    FreshConfig();
    ~FreshConfig();
    FreshConfig(const FreshConfig&) = delete;
    FreshConfig& operator=(const FreshConfig&) = delete;

    QString Home() const { return dir_.path(); }
    // The hive file the editor reads and writes.
    QString HivePath() const;
    QString HiveFolder() const;
    bool HiveExists() const;
    QByteArray HiveBytes() const;
    void WriteHive(const QByteArray& text) const;
    // The hive as parsed; nullopt when the file is missing or does not parse.
    std::optional<TRegHive> Hive() const;
    // The editor's key in the hive, or null.
    const TRegKey* SettingsKey(const TRegHive& hive) const;

  private:
    QTemporaryDir dir_;
    std::optional<QByteArray> saved_;
};

// The text of a hive holding only the editor's key with these value lines.
QByteArray HiveWithKey(const QByteArray& valueLines);
