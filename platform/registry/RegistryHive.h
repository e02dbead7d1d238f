#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// Registry value types, with their system numbers.
enum : unsigned {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
};

// One named value: its type and its data, byte for byte.
struct TRegValue {
    QString Name;  // empty for a key's default value
    unsigned Type = REG_NONE;
    QByteArray Data;
};

// A key, named by its path below the hive's root ("Software\Vendor"), with its values in the
// order they were first stored.
struct TRegKey {
    QString Path;
    std::vector<TRegValue> Values;

    const TRegValue* Find(const QString& name) const;
    // Replaces the value of that name, or adds it at the end.
    void Put(TRegValue value);
};

// The current user's hive in memory, and its text form: the registry export format REGEDIT4,
// 8-bit. Key and value names compare without regard to case, as the system's do. The key
// "Software" always exists.
class TRegHive {
  public:
    TRegHive();

    // Reads the text form; nullopt when it does not parse, with the offending line's number.
    static std::optional<TRegHive> Parse(const QByteArray& text, int* badLine = nullptr);
    QByteArray Serialize() const;

    // The name of the root the file holds.
    static QString RootName() { return QStringLiteral("HKEY_CURRENT_USER"); }

    // The key at that path ("" is the root), or null.
    const TRegKey* Find(const QString& path) const;
    TRegKey* Find(const QString& path);
    // The key at that path, created with its parents when missing.
    TRegKey& Ensure(const QString& path);

    const std::vector<TRegKey>& Keys() const { return keys_; }

  private:
    std::vector<TRegKey> keys_;
};
