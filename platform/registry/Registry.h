#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "platform/registry/RegistryHive.h"

class FileLock;

using HKEY = std::uint32_t;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;

enum : unsigned {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_READ = 0x20019,
    KEY_ALL_ACCESS = 0xF003F,
};

// An accessor of the current user's registry. The hive is one file,
// $XDG_CONFIG_HOME/<application>/user.reg (~/.config when the variable is unset), in the
// text form of TRegHive. The writes of one accessor are held in memory, each checked to fit on
// the disk and within the file-size limit, and replace the file's content together, once,
// when the key is closed or the accessor released (platform/files/FileContent: a symbolic link
// is written through, and the file keeps its rights). They hold the hive's lock until then, so
// two programs saving at once never mix their values, the one that saves last wins, and a
// program killed part-way leaves the hive as it was. An accessor reads the file once, at its
// first operation, after any save in progress has ended (waiting at most a second), and works
// from that copy. A hive file that may not be written is never written.
//
// A hive file that does not parse, or is larger than 16 MiB, is kept aside under a new name beside
// it, never overwritten: the first operation that reads the hive then raises ERegistryException
// saying so, and the accessor goes on over an empty hive.
class TRegistry {
  public:
    explicit TRegistry(unsigned access = KEY_ALL_ACCESS);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return HKEY_CURRENT_USER; }
    // The open key's path below the root, without a leading backslash; empty when none is open
    // (or the root itself is).
    QString CurrentPath() const;
    bool HasCurrentKey() const;

    // Opens a key: with a leading backslash from the root, otherwise relative to the open key
    // (or the root when none is open). On success the key replaces the open one. A missing key
    // is created first only when `CanCreate`.
    bool OpenKey(const QString& key, bool CanCreate);
    // Creates a key, relative as above, leaving the open key as it is. Raises "Failed to
    // create key %s" when it cannot.
    bool CreateKey(const QString& key);
    // Raises "Failed to set data for '%s'" for the last value written when the writes cannot
    // take the file's place.
    void CloseKey();

    // Each raises "Failed to set data for '%s'" when the value cannot be stored.
    void WriteInteger(const QString& name, int value);
    void WriteBool(const QString& name, bool value);
    void WriteString(const QString& name, const QString& value);

    // A REG_DWORD as a signed 32-bit value. "Failed to get data for '%s'" when it is absent or
    // longer than 4 bytes; "Invalid data type for '%s'" when it is of another type.
    int ReadInteger(const QString& name);
    // ReadInteger of the name is not 0.
    bool ReadBool(const QString& name);
    // The text of a REG_SZ or REG_EXPAND_SZ, up to its first NUL, taken literally; empty when
    // the value is absent or has no data. "Invalid data type for '%s'" for any other type.
    QString ReadString(const QString& name);

    // Where the hive of this application lives.
    static QString HivePath();

  private:
    void EnsureLoaded();
    void LoadFromDisk();
    void KeepAside(const QString& reason);
    QString Resolve(const QString& key) const;
    void BeginWrite(const QString& failure);
    void Store(TRegHive changed, const QString& failure);
    void WriteValue(const QString& name, unsigned type, const QByteArray& data);
    const TRegValue* Value(const QString& name);
    void ReleaseLock();

    unsigned access_;
    bool loaded_ = false;
    bool unreadable_ = false;  // the file exists but cannot be read: never written over
    QString notice_;           // the keep-aside report, raised once
    TRegHive hive_;
    bool keyOpen_ = false;
    QString currentPath_;
    bool readOnly_ = false;  // the file exists and may not be written: left as it is
    std::unique_ptr<FileLock> lock_;
    bool dirty_ = false;      // writes made that are not in the file yet
    QString pendingFailure_;  // the failure of the last of them
};
