#include "platform/TextRules.h"

#include <array>

#include "platform/CodePage.h"
#include "platform/LineBreaks.h"

namespace TextRules {

QByteArray FromOutside(const QString& text, TextEncoding::Encoding encoding) {
    // CR and LF are the same bytes in every encoding, so the breaks are made CR LF after it.
    return NormalizeLineBreaks(TextEncoding::EncodeEntered(text, encoding));
}

QString ForDisplay(const QByteArray& bytes, TextEncoding::Encoding encoding) {
    QByteArray lines = bytes;
    lines.replace("\r\n", "\n");
    return TextEncoding::ToString(lines, encoding);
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
