/*
 * Turns a registry hive into REGEDIT4 text and back. Parse joins wrapped lines and takes them in
 * order: a section line picks a key through Ensure, and the value lines after it are decoded and
 * Put into that key. One unreadable line fails the whole parse, so a caller never gets half a
 * hive. Serialize sorts the keys and picks for a value the text form that reads back to the same
 * type and bytes. Both work on one flat vector, where only the path ties a key to its parent.
 */
#include "platform/registry/RegistryHive.h"

#include <QList>
#include <algorithm>
#include <cctype>

#include "platform/CodePage.h"

namespace {

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A quoted name or string of the text form: backslash and quote are escaped.
QByteArray Quote(const QByteArray& raw) {
    QByteArray out;
    out.reserve(raw.size() + 2);
    out += '"';
    for (char c : raw) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// Reads a quoted run at `pos`; on success `pos` is just past the closing quote.
std::optional<QByteArray> Unquote(const QByteArray& line, qsizetype& pos) {
    if (pos >= line.size() || line[pos] != '"') return std::nullopt;
    QByteArray out;
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            pos = i + 1;
            return out;
        }
        if (c == '\\') {
            // Stepping onto the escaped character here lets it be added as it is, so an escaped
            // quote does not end the run. A backslash before any other character, or at the line's
            // end, fails.
            if (++i >= line.size()) return std::nullopt;
            if (line[i] != '\\' && line[i] != '"') return std::nullopt;
        }
        out += line[i];
    }
    return std::nullopt;
}

std::optional<unsigned> HexNumber(const QByteArray& digits, int maxDigits) {
    if (digits.isEmpty() || digits.size() > maxDigits) return std::nullopt;
    bool ok = false;
    const unsigned v = digits.toUInt(&ok, 16);
    // The conversion alone would also take a sign or a 0x prefix, so +5 and 0x1f are refused here.
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return ok ? std::optional<unsigned>(v) : std::nullopt;
}

// "41,42,00" (spaces allowed around the commas); empty gives no bytes.
std::optional<QByteArray> HexBytes(const QByteArray& list) {
    QByteArray out;
    const QByteArray trimmed = list.trimmed();
    if (trimmed.isEmpty()) return out;
    for (const QByteArray& part : trimmed.split(',')) {
        const auto byte = HexNumber(part.trimmed(), 2);
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

QByteArray HexList(const QByteArray& data) {
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i) out += ',';
        out += QByteArray::number(static_cast<unsigned char>(data[i]), 16).rightJustified(2, '0');
    }
    return out;
}

// The data part of a value line, after the '='.
std::optional<TRegValue> ParseData(const QByteArray& data) {
    TRegValue v;
    if (data.startsWith('"')) {
        qsizetype pos = 0;
        const auto text = Unquote(data, pos);
        if (!text || !data.mid(pos).trimmed().isEmpty()) return std::nullopt;
        v.Type = REG_SZ;
        // The quoted form leaves out the final NUL, so it is put back: "ab" gives the three bytes
        // 61 62 00.
        v.Data = *text + '\0';
        return v;
    }
    if (data.startsWith("dword:")) {
        const auto n = HexNumber(data.mid(6).trimmed(), 8);
        if (!n) return std::nullopt;
        v.Type = REG_DWORD;
        // Lowest byte first: dword:0000000a is stored as 0a 00 00 00, and ValueLine puts the
        // number together in the same order.
        for (int i = 0; i < 4; ++i) v.Data += static_cast<char>((*n >> (8 * i)) & 0xFF);
        return v;
    }
    qsizetype colon = -1;
    if (data.startsWith("hex:")) {
        v.Type = REG_BINARY;
        colon = 3;
    } else if (data.startsWith("hex(")) {
        const qsizetype close = data.indexOf("):");
        if (close < 0) return std::nullopt;
        // For hex(2):41,00 the bracket closes at index 5, so one digit is read as the type and the
        // list starts at index 7.
        const auto type = HexNumber(data.mid(4, close - 4), 8);
        if (!type) return std::nullopt;
        v.Type = *type;
        colon = close + 1;
    } else {
        return std::nullopt;
    }
    const auto bytes = HexBytes(data.mid(colon + 1));
    if (!bytes) return std::nullopt;
    v.Data = *bytes;
    return v;
}

// A string is written in quotes only when that form gives back the same bytes: one final
// NUL and no other, and no line break.
bool QuotableString(const TRegValue& v) {
    // A REG_SZ with no data at all is turned down here and written as hex(1): with an empty list,
    // which keeps it apart from the empty string, written as two quotes.
    if (v.Type != REG_SZ || v.Data.isEmpty() || !v.Data.endsWith('\0')) return false;
    const QByteArray text = v.Data.chopped(1);
    return !text.contains('\0') && !text.contains('\n') && !text.contains('\r');
}

QByteArray ValueLine(const TRegValue& v) {
    QByteArray line = v.Name.isEmpty() ? QByteArray("@") : Quote(CodePage::Encode(v.Name));
    line += '=';
    if (QuotableString(v)) {
        line += Quote(v.Data.chopped(1));
    } else if (v.Type == REG_DWORD && v.Data.size() == 4) {
        quint32 n = 0;
        for (int i = 0; i < 4; ++i) n |= quint32(static_cast<unsigned char>(v.Data[i])) << (8 * i);
        line += "dword:" + QByteArray::number(n, 16).rightJustified(8, '0');
    } else if (v.Type == REG_BINARY) {
        line += "hex:" + HexList(v.Data);
    } else {
        // Takes the remaining cases, among them a REG_DWORD that is not 4 bytes long, written as
        // hex(4): so that its length survives.
        line += "hex(" + QByteArray::number(v.Type, 16) + "):" + HexList(v.Data);
    }
    return line;
}

// Logical lines: CR LF or LF ends a line, and a line ending in a backslash goes on in the next
// one (its leading blanks dropped), as long hex lists are wrapped. Each comes with the number
// of its first physical line.
QList<std::pair<int, QByteArray>> LogicalLines(const QByteArray& text) {
    QList<std::pair<int, QByteArray>> out;
    QByteArray pending;
    int pendingLine = 0;
    bool continued = false;
    int number = 0;
    for (QByteArray line : text.split('\n')) {
        ++number;
        if (line.endsWith('\r')) line.chop(1);
        if (continued) {
            pending += line.trimmed();
        } else {
            pending = line;
            pendingLine = number;
        }
        // Only hex lists wrap, and a wrapped part always ends in ",\".
        continued = pending.endsWith(",\\");
        if (continued) {
            pending.chop(1);
            continue;
        }
        out.push_back({pendingLine, pending});
    }
    // The text ended inside a wrap. The unfinished line is still handed on, and the comma left at
    // the end of a hex list then makes HexBytes refuse it.
    if (continued) out.push_back({pendingLine, pending});
    return out;
}

// The key path below the root of a "[...]" line, or nullopt when it names another root.
std::optional<QString> SectionPath(const QByteArray& line) {
    if (!line.endsWith(']')) return std::nullopt;
    const QString full = CodePage::Decode(line.mid(1, line.size() - 2));
    const QString root = TRegHive::RootName();
    if (SameName(full, root)) return QString();
    if (!full.startsWith(root + u'\\', Qt::CaseInsensitive)) return std::nullopt;
    const QString path = full.mid(root.size() + 1);
    for (const QString& part : path.split(u'\\')) {
        // Refuses doubled and trailing backslashes, so a section cannot make a key with an empty
        // part in its path.
        if (part.isEmpty()) return std::nullopt;
    }
    return path;
}

// A `"name"=data` or `@=data` line, the default value's name being empty.
std::optional<TRegValue> ParseValueLine(const QByteArray& line) {
    QString name;
    qsizetype pos = 0;
    if (line.startsWith('@')) {
        pos = 1;
    } else {
        const auto raw = Unquote(line, pos);
        if (!raw) return std::nullopt;
        name = CodePage::Decode(*raw);
    }
    if (pos >= line.size() || line[pos] != '=') return std::nullopt;
    auto value = ParseData(line.mid(pos + 1));
    if (!value) return std::nullopt;
    value->Name = name;
    return value;
}

}  // namespace

const TRegValue* TRegKey::Find(const QString& name) const {
    for (const TRegValue& v : Values) {
        if (SameName(v.Name, name)) return &v;
    }
    return nullptr;
}

void TRegKey::Put(TRegValue value) {
    for (TRegValue& v : Values) {
        if (SameName(v.Name, value.Name)) {
            // The stored name and place stay: putting WIDTH over Width changes the type and data
            // but keeps the spelling Width.
            v.Type = value.Type;
            v.Data = std::move(value.Data);
            return;
        }
    }
    Values.push_back(std::move(value));
}

TRegHive::TRegHive() {
    Ensure(QString());
    Ensure(QStringLiteral("Software"));
}

const TRegKey* TRegHive::Find(const QString& path) const {
    for (const TRegKey& k : keys_) {
        if (SameName(k.Path, path)) return &k;
    }
    return nullptr;
}

TRegKey* TRegHive::Find(const QString& path) {
    return const_cast<TRegKey*>(static_cast<const TRegHive*>(this)->Find(path));
}

TRegKey& TRegHive::Ensure(const QString& path) {
    if (TRegKey* k = Find(path)) return *k;
    const qsizetype slash = path.lastIndexOf(u'\\');
    // Parents are added first, and the recursion ends at a key that exists or a path without a
    // backslash. For Software\Vendor\App in a new hive, Software is found, then Software\Vendor
    // and the key itself are added.
    if (!path.isEmpty() && slash > 0) Ensure(path.left(slash));
    keys_.push_back(TRegKey{path, {}});
    // Adding a key can move the whole vector, so references and pointers to keys from earlier
    // calls may no longer hold.
    return keys_.back();
}

std::optional<TRegHive> TRegHive::Parse(const QByteArray& text, int* badLine) {
    TRegHive hive;
    std::optional<QString> keyPath;  // the section the lines belong to
    bool header = false;
    for (const auto& [number, line] : LogicalLines(text)) {
        const auto fail = [&, number = number] {
            if (badLine) *badLine = number;
            return std::nullopt;
        };
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';')) continue;
        if (!header) {
            if (trimmed != "REGEDIT4") return fail();
            header = true;
            continue;
        }
        if (trimmed.startsWith('[')) {
            const auto path = SectionPath(trimmed);
            if (!path) return fail();
            // The path is kept rather than a reference to the key, which the next added key could
            // leave dangling. A section that appears twice goes on filling the same key, and the
            // later of two values with one name wins.
            keyPath = hive.Ensure(*path).Path;
            continue;
        }
        if (!keyPath) return fail();
        auto value = ParseValueLine(line);
        if (!value) return fail();
        hive.Ensure(*keyPath).Put(std::move(*value));
    }
    if (!header) {
        if (badLine) *badLine = 1;
        return std::nullopt;
    }
    return hive;
}

QByteArray TRegHive::Serialize() const {
    std::vector<const TRegKey*> order;
    for (const TRegKey& k : keys_) {
        // The root is listed only when it has values. Other keys are written even when empty, so
        // they exist again after Parse.
        if (!k.Path.isEmpty() || !k.Values.empty()) order.push_back(&k);
    }
    // Parents before their children, as the system's export writes them.
    std::stable_sort(order.begin(), order.end(), [](const TRegKey* a, const TRegKey* b) {
        // A path compares lower than a longer one that begins with it, which puts Software ahead
        // of Software\Vendor.
        return a->Path.compare(b->Path, Qt::CaseInsensitive) < 0;
    });
    QByteArray out = "REGEDIT4\n";
    for (const TRegKey* k : order) {
        const QString full = k->Path.isEmpty() ? RootName() : RootName() + u'\\' + k->Path;
        out += "\n[" + CodePage::Encode(full) + "]\n";
        for (const TRegValue& v : k->Values) out += ValueLine(v) + '\n';
    }
    return out;
}
