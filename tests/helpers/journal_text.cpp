// Prints the text that a recovery journal holds, byte for byte, for the end-to-end tests to
// compare with what was typed: journal_text FILE. Exit code 1 when it holds no text.
#include <QFile>
#include <cstdio>

#include "recovery/JournalFormat.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const std::optional<recovery::Replayed> content = recovery::ReplayJournal(file.readAll());
    if (!content) return 1;
    const QByteArray& text = content->text;
    return std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout) ==
                   static_cast<size_t>(text.size())
               ? 0
               : 1;
}
