#include "platform/TextRules.h"

#include <array>

#include "platform/CodePage.h"

namespace TextRules {

QByteArray FromOutside(const QString& text) {
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(u'\r', u'\n');
    QByteArray bytes = CodePage::Encode(CodePage::Admit(lines));
    bytes.replace("\n", "\r\n");
    return bytes;
}

QString ForDisplay(const QByteArray& bytes) {
    QByteArray lines = bytes;
    lines.replace("\r\n", "\n");
    return CodePage::Decode(lines);
}

bool IsWordByte(unsigned char byte) {
    static const std::array<bool, 256> word = [] {
        std::array<bool, 256> w{};
        for (int b = 0; b < 256; ++b) {
            w[b] = CodePage::ToChar(static_cast<unsigned char>(b)).isLetterOrNumber();
        }
        return w;
    }();
    return word[byte];
}

}  // namespace TextRules
