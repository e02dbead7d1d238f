#include "platform/registry/Registry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/files/FileContent.h"
#include "platform/files/FileLock.h"

namespace {

// How long the editor waits for another program's save to end before it gives up: never long
// enough to leave the window frozen.
constexpr int kLockWaitMs = 1000;
// A hive larger than this is no hive of this editor's: read, it could take all the memory.
constexpr qint64 kMaxHiveBytes = qint64(16) << 20;

QString SetDataFailure(const QString& name) {
    return QStringLiteral("Failed to set data for '%1'").arg(name);
}
QString GetDataFailure(const QString& name) {
    return QStringLiteral("Failed to get data for '%1'").arg(name);
}
QString TypeFailure(const QString& name) {
    return QStringLiteral("Invalid data type for '%1'").arg(name);
}

QString Folder(const QString& file) { return QFileInfo(file).absolutePath(); }

bool ValidPath(const QString& path) {
    if (path.isEmpty()) return true;
    const QStringList parts = path.split(u'\\');
    return std::ranges::none_of(parts, &QString::isEmpty);
}

// A free name beside the hive for a file that does not parse:
// user.reg.corrupt-20240131-235959, then -2, -3 ... when that is taken.
QString AsideName(const QString& hivePath) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QString base = hivePath + QStringLiteral(".corrupt-") + stamp;
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n) name = base + u'-' + QString::number(n);
    return name;
}

// The hive's lock: a flock on its folder, so no lock file is left behind. Exclusive for a
// program's writes, shared for a read of the whole file. A shared lock makes no folder: with
// no folder there is nothing to read.
std::unique_ptr<FileLock> AcquireHiveLock(const QString& folder, bool exclusive) {
    if (exclusive && !QDir().mkpath(folder)) return nullptr;
    auto lock = std::make_unique<FileLock>(
        folder, exclusive ? FileLock::Mode::Exclusive : FileLock::Mode::Shared, kLockWaitMs);
    if (!lock->Locked()) return nullptr;
    return lock;
}

}  // namespace

TRegistry::TRegistry(unsigned access) : access_(access) {}

TRegistry::~TRegistry() {
    // Left without CloseKey (a write failed part-way): what was written before still counts.
    if (dirty_) WriteFileContent(QFile::encodeName(HivePath()), hive_.Serialize());
}

QString TRegistry::HivePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    QString app = QCoreApplication::applicationName().toLower();
    if (app.isEmpty()) app = QStringLiteral("registry");
    return base + u'/' + app + QStringLiteral("/user.reg");
}

QString TRegistry::CurrentPath() const { return keyOpen_ ? currentPath_ : QString(); }
bool TRegistry::HasCurrentKey() const { return keyOpen_; }

void TRegistry::EnsureLoaded() {
    if (!loaded_) {
        loaded_ = true;
        LoadFromDisk();
    }
    if (!notice_.isEmpty()) {
        const QString notice = notice_;
        notice_.clear();
        throw ERegistryException(notice);
    }
}

void TRegistry::LoadFromDisk() {
    hive_ = TRegHive();
    unreadable_ = false;
    readOnly_ = false;
    const QString path = HivePath();
    QByteArray bytes;
    {
        // A program's save is many replacements of the file: wait until it is over, so that
        // what is read is one whole save.
        std::unique_ptr<FileLock> shared;
        if (!lock_) shared = AcquireHiveLock(Folder(path), false);
        const QFileInfo info(path);
        if (!info.exists()) return;
        QFile file(path);
        if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
            unreadable_ = true;
            return;
        }
        // No write permission at all is read-only for the superuser too.
        readOnly_ = !info.isWritable() ||
                    !(info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup |
                                            QFileDevice::WriteOther));
        if (file.size() > kMaxHiveBytes) {
            file.close();
            KeepAside(QStringLiteral("it is larger than %1 MiB").arg(kMaxHiveBytes >> 20));
            return;
        }
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            unreadable_ = true;
            return;
        }
    }
    int badLine = 0;
    if (auto parsed = TRegHive::Parse(bytes, &badLine)) {
        hive_ = std::move(*parsed);
        return;
    }
    KeepAside(QStringLiteral("line %1").arg(badLine));
}

void TRegistry::KeepAside(const QString& reason) {
    const QString path = HivePath();
    // Under the lock, so that two programs finding the same bad file move it only once.
    std::unique_ptr<FileLock> temporary;
    if (!lock_) {
        temporary = AcquireHiveLock(Folder(path), true);
        if (temporary) {
            // Another program may have dealt with it meanwhile.
            QFile again(path);
            if (!again.exists()) return;
            if (again.size() <= kMaxHiveBytes && again.open(QIODevice::ReadOnly)) {
                if (auto parsed = TRegHive::Parse(again.readAll())) {
                    hive_ = std::move(*parsed);
                    return;
                }
            }
        }
    }
    const QString aside = AsideName(path);
    if (QFile::rename(path, aside)) {
        notice_ = QStringLiteral(
                      "The registry file %1 could not be read (%2). It has been kept as %3, "
                      "and an empty registry is used in its place.")
                      .arg(path, reason, aside);
    } else {
        // It can be neither read nor moved: it is left alone, and nothing writes over it.
        unreadable_ = true;
        notice_ = QStringLiteral("The registry file %1 could not be read (%2).").arg(path, reason);
    }
}

QString TRegistry::Resolve(const QString& key) const {
    QString k = key;
    const bool absolute = k.startsWith(u'\\');
    while (k.startsWith(u'\\')) k.remove(0, 1);
    while (k.endsWith(u'\\')) k.chop(1);
    const QString base = absolute || !keyOpen_ ? QString() : currentPath_;
    if (base.isEmpty()) return k;
    return k.isEmpty() ? base : base + u'\\' + k;
}

bool TRegistry::OpenKey(const QString& key, bool CanCreate) {
    EnsureLoaded();
    const QString path = Resolve(key);
    const TRegKey* found = hive_.Find(path);
    if (!found) {
        if (!CanCreate || !CreateKey(key)) return false;
        found = hive_.Find(path);
        if (!found) return false;
    }
    currentPath_ = found->Path;
    keyOpen_ = true;
    return true;
}

bool TRegistry::CreateKey(const QString& key) {
    EnsureLoaded();
    const QString failure = QStringLiteral("Failed to create key %1").arg(key);
    const QString path = Resolve(key);
    if (!ValidPath(path) || !(access_ & KEY_CREATE_SUB_KEY)) throw ERegistryException(failure);
    if (hive_.Find(path)) return true;
    BeginWrite(failure);
    if (hive_.Find(path)) return true;  // another program made it meanwhile
    TRegHive changed = hive_;
    changed.Ensure(path);
    Store(std::move(changed), failure);
    return true;
}

void TRegistry::CloseKey() {
    keyOpen_ = false;
    currentPath_.clear();
    // The accessor's writes reach the file together, in one replacement, so a program killed
    // part-way through its writes leaves the hive as it was before them.
    const bool stored = !dirty_ || WriteFileContent(QFile::encodeName(HivePath()),
                                                    hive_.Serialize()) == ReplaceResult::Done;
    dirty_ = false;
    ReleaseLock();
    if (!stored) throw ERegistryException(pendingFailure_);
}

void TRegistry::ReleaseLock() { lock_.reset(); }

void TRegistry::BeginWrite(const QString& failure) {
    if (!lock_) {
        lock_ = AcquireHiveLock(Folder(HivePath()), true);
        if (!lock_) throw ERegistryException(failure);
        // Now that no one else writes, start from what is on disk.
        LoadFromDisk();
        if (!notice_.isEmpty()) EnsureLoaded();  // raises the keep-aside report
    }
    // A hive its owner made read-only is left as it is.
    if (unreadable_ || readOnly_) throw ERegistryException(failure);
}

void TRegistry::Store(TRegHive changed, const QString& failure) {
    // Written at CloseKey; a hive that would not fit fails the write that makes it too large.
    if (!RoomForFile(HivePath(), changed.Serialize().size())) throw ERegistryException(failure);
    dirty_ = true;
    pendingFailure_ = failure;
    hive_ = std::move(changed);
}

void TRegistry::WriteValue(const QString& name, unsigned type, const QByteArray& data) {
    EnsureLoaded();
    const QString failure = SetDataFailure(name);
    // A line break in a name could not be written back in the file's form.
    if (!keyOpen_ || !(access_ & KEY_SET_VALUE) || name.contains(u'\n') || name.contains(u'\r')) {
        throw ERegistryException(failure);
    }
    BeginWrite(failure);
    TRegHive changed = hive_;
    TRegKey* key = changed.Find(currentPath_);
    if (!key) throw ERegistryException(failure);
    key->Put(TRegValue{name, type, data});
    Store(std::move(changed), failure);
}

void TRegistry::WriteInteger(const QString& name, int value) {
    const auto n = static_cast<quint32>(value);
    QByteArray data;
    for (int i = 0; i < 4; ++i) data += static_cast<char>((n >> (8 * i)) & 0xFF);
    WriteValue(name, REG_DWORD, data);
}

void TRegistry::WriteBool(const QString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteString(const QString& name, const QString& value) {
    WriteValue(name, REG_SZ, CodePage::Encode(value) + '\0');
}

const TRegValue* TRegistry::Value(const QString& name) {
    EnsureLoaded();
    if (!keyOpen_) return nullptr;
    const TRegKey* key = hive_.Find(currentPath_);
    return key ? key->Find(name) : nullptr;
}

int TRegistry::ReadInteger(const QString& name) {
    const TRegValue* v = Value(name);
    if (!v || v->Data.size() > 4) throw ERegistryException(GetDataFailure(name));
    if (v->Type != REG_DWORD) throw ERegistryException(TypeFailure(name));
    quint32 n = 0;
    for (qsizetype i = 0; i < v->Data.size(); ++i) {
        n |= quint32(static_cast<unsigned char>(v->Data[i])) << (8 * i);
    }
    return static_cast<int>(n);
}

bool TRegistry::ReadBool(const QString& name) { return ReadInteger(name) != 0; }

QString TRegistry::ReadString(const QString& name) {
    const TRegValue* v = Value(name);
    if (!v || v->Data.isEmpty()) return {};
    if (v->Type != REG_SZ && v->Type != REG_EXPAND_SZ) throw ERegistryException(TypeFailure(name));
    QByteArray text = v->Data;
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0) text.truncate(nul);
    return CodePage::Decode(text);
}
