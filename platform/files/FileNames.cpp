#include "platform/files/FileNames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QStringList>
#include <QUrl>
#include <memory>

namespace {

constexpr char16_t kStrayFirst = 0xDC80;  // stands for the byte 0x80
constexpr char16_t kStrayLast = 0xDCFF;   // stands for the byte 0xFF

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// What a lead byte starts: the length of its character (0 for none) and the range its second
// byte must lie in. Only the well-formed sequences count, so overlong forms, surrogates and
// code points past U+10FFFF are stray bytes.
struct Lead {
    int length;
    unsigned char low;
    unsigned char high;
};

Lead LeadOf(unsigned char b) {
    if (b < 0x80) return {1, 0, 0};
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};  // no overlong form
    if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogate
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};  // no overlong form
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing past U+10FFFF
    return {0, 0, 0};
}

// The length of the valid UTF-8 character at `p` (of `left` bytes), or 0 when none starts there.
int ValidCharLength(const unsigned char* p, qsizetype left) {
    const Lead lead = LeadOf(p[0]);
    if (lead.length <= 1) return lead.length;
    if (left < lead.length || p[1] < lead.low || p[1] > lead.high) return 0;
    for (int k = 2; k < lead.length; ++k) {
        if (!IsContinuation(p[k])) return 0;
    }
    return lead.length;
}

bool IsStray(const QString& text, qsizetype i) {
    const char16_t c = text.at(i).unicode();
    return c >= kStrayFirst && c <= kStrayLast && (i == 0 || !text.at(i - 1).isHighSurrogate());
}

// The one entry of `folder` whose name shows as `shown`, or a null string.
QString UniqueShownEntry(const QString& folder, const QString& shown) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(EncodeFileName(folder).constData()),
                                                  ::closedir);
    if (!dir) return {};
    QString match;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QString name = DecodeFileName(entry->d_name);
        if (ShowStrayBytes(name) != shown) continue;
        if (!match.isNull()) return {};  // two files show alike: neither is taken
        match = name;
    }
    return match;
}

}  // namespace

QString DecodeFileName(QByteArrayView bytes) {
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype from = 0;  // the start of the valid run not yet decoded
    for (qsizetype i = 0; i < size;) {
        const int length = ValidCharLength(p + i, size - i);
        if (length > 0) {
            i += length;
            continue;
        }
        name += QString::fromUtf8(bytes.sliced(from, i - from));
        name += QChar(char16_t(kStrayFirst + (p[i] - 0x80)));
        from = ++i;
    }
    name += QString::fromUtf8(bytes.sliced(from));
    return name;
}

QByteArray EncodeFileName(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype from = 0;  // the start of the text not yet written
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!IsStray(name, i)) continue;
        bytes += QStringView(name).sliced(from, i - from).toUtf8();
        bytes += char(name.at(i).unicode() - kStrayFirst + 0x80);
        from = i + 1;
    }
    bytes += QStringView(name).sliced(from).toUtf8();
    return bytes;
}

QString ShowStrayBytes(const QString& text) {
    QString shown = text;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (IsStray(text, i)) shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

QString LocalFileOfUrl(const QUrl& url) {
    // A name on another host keeps Qt's form of it ("//host/path").
    if (!url.host().isEmpty()) return url.toLocalFile();
    return DecodeFileName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

bool FileNameExists(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::lstat(EncodeFileName(path).constData(), &st) == 0;
}

QString FindShownFile(const QString& path) {
    if (!path.contains(QChar::ReplacementCharacter) || FileNameExists(path)) return path;
    const QStringList parts = path.split(u'/');
    QString found;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString next = i == 0 ? part : found + u'/' + part;
        if (part.contains(QChar::ReplacementCharacter) && !FileNameExists(next)) {
            const QString folder = i == 0            ? QStringLiteral(".")
                                   : found.isEmpty() ? QStringLiteral("/")
                                                     : found;
            const QString match = UniqueShownEntry(folder, part);
            if (match.isNull()) return path;
            next = i == 0 ? match : found + u'/' + match;
        }
        found = next;
    }
    return found;
}
