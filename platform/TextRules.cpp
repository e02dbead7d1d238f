#include "platform/TextRules.h"

#include <array>

#include "platform/CodePage.h"

namespace TextRules {

QByteArray FromOutside(const QString& text, TextEncoding::Encoding encoding) {
    return TextEncoding::EncodeEntered(text, encoding, TextEncoding::Breaks::Converted);
}

QString ForDisplay(const QByteArray& bytes, TextEncoding::Encoding encoding) {
    return TextEncoding::ToString(bytes, encoding, TextEncoding::Breaks::Converted);
}

QByteArray ForDisplayUtf8(const QByteArray& bytes, TextEncoding::Encoding encoding) {
    return TextEncoding::ToUtf8(bytes, encoding, TextEncoding::Breaks::Converted);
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

bool IsWordChar(char32_t code) { return QChar::isLetterOrNumber(code); }

}  // namespace TextRules
