// Fuzzes the hive's text form. For any bytes:
//  - parsing either fails cleanly, naming the offending line, or gives a hive;
//  - writing that hive and parsing it again gives the same keys, value names, types and data;
//  - writing it a second time gives the same bytes;
//  - the registry over that file as the editor's hive either reads it, or raises our
//    ERegistryException once and keeps the file aside byte for byte, then works on;
//  - nothing crashes, and the work stays within libFuzzer's -timeout.
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/Exception.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryHive.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_hive: %s\n", what);
    std::abort();
}

// The keys a written hive must give back: those that hold values, and every named key.
std::vector<const TRegKey*> Kept(const TRegHive& hive) {
    std::vector<const TRegKey*> out;
    for (const TRegKey& k : hive.Keys()) {
        if (!k.Path.isEmpty() || !k.Values.empty()) out.push_back(&k);
    }
    return out;
}

void ExpectSame(const TRegHive& first, const TRegHive& second) {
    const auto a = Kept(first);
    const auto b = Kept(second);
    if (a.size() != b.size()) Fail("the written hive has another number of keys");
    for (const TRegKey* key : a) {
        const TRegKey* other = second.Find(key->Path);
        if (!other || other->Path != key->Path) Fail("a key is missing after writing");
        if (other->Values.size() != key->Values.size()) Fail("a key lost or gained values");
        for (std::size_t i = 0; i < key->Values.size(); ++i) {
            const TRegValue& v = key->Values[i];
            const TRegValue& w = other->Values[i];
            if (v.Name != w.Name) Fail("a value name changed");
            if (v.Type != w.Type) Fail("a value type changed");
            if (v.Data != w.Data) Fail("value data changed");
        }
    }
}

// A private configuration folder on a memory filesystem when there is one.
const QString& ConfigHome() {
    static const QString dir = [] {
        QByteArray templ = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        templ += "/quillet-fuzz-hive-XXXXXX";
        if (!::mkdtemp(templ.data())) Fail("cannot make a configuration folder");
        qputenv("XDG_CONFIG_HOME", templ);
        return QFile::decodeName(templ);
    }();
    return dir;
}

// The bytes as the hive file, read through the registry as the editor reads its settings.
void ReadThroughRegistry(const QByteArray& text, bool parses) {
    const QString hive = TRegistry::HivePath();
    QDir folder(QFileInfo(hive).absolutePath());
    folder.removeRecursively();
    if (!folder.mkpath(QStringLiteral("."))) Fail("cannot make the hive folder");
    QFile file(hive);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) Fail("write");
    file.close();
    bool reported = false;
    try {
        TRegistry reg;
        try {
            reg.OpenKey(QStringLiteral("Software"), false);
        } catch (const ERegistryException&) {
            reported = true;
        }
        if (reg.OpenKey(QStringLiteral("\\Software\\Quillet"), false)) {
            for (const char* name : {"Window_Top", "Font", "ToolBar"}) {
                try {
                    reg.ReadInteger(QLatin1String(name));
                } catch (const ERegistryException&) {
                }
                try {
                    reg.ReadString(QLatin1String(name));
                } catch (const ERegistryException&) {
                }
            }
        }
    } catch (const Exception&) {
        Fail("a second error after the report");
    }
    if (reported == parses) Fail("the report does not match whether the hive parses");
    if (!parses) {
        const QStringList aside = folder.entryList({QStringLiteral("user.reg.corrupt-*")});
        if (aside.size() != 1) Fail("the damaged hive was not kept aside");
        QFile kept(folder.filePath(aside[0]));
        if (!kept.open(QIODevice::ReadOnly) || kept.readAll() != text) Fail("kept-aside bytes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    int badLine = 0;
    const auto hive = TRegHive::Parse(text, &badLine);
    ConfigHome();
    ReadThroughRegistry(text, hive.has_value());
    if (!hive) {
        if (badLine < 1) Fail("a failed parse names no line");
        return 0;
    }
    const QByteArray written = hive->Serialize();
    const auto again = TRegHive::Parse(written, &badLine);
    if (!again) Fail("the written hive does not parse");
    ExpectSame(*hive, *again);
    if (again->Serialize() != written) Fail("writing the hive again gives other bytes");
    return 0;
}
