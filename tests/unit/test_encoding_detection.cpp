// The fast checks of UTF-8 count a file's bytes exactly as the plain sequence by sequence scan
// does, whatever the bytes and wherever they fall: in the windows the checks read at once, at the
// end of the bytes, and across the parts a large file is checked in side by side.
#include <QRandomGenerator>
#include <QTest>
#include <vector>

#include "platform/EncodingDetection.h"
#include "platform/TextEncoding.h"
#include "tests/support/TestMain.h"

using EncodingDetection::Utf8Check;

namespace {

// The counts of the plain scan, from the length of each sequence alone.
TextEncoding::Utf8Scan SequenceScan(const QByteArray& bytes) {
    TextEncoding::Utf8Scan scan;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p < end) {
        const int length = TextEncoding::Utf8SequenceLength(p, end);
        if (length == 0) ++scan.stray;
        if (length > 1) ++scan.multiByte;
        p += length == 0 ? 1 : length;
    }
    return scan;
}

// The checks of this processor besides the plain one.
std::vector<Utf8Check> FastChecks() {
    std::vector<Utf8Check> checks;
    for (const Utf8Check check : {Utf8Check::Ssse3, Utf8Check::Avx2}) {
        if (EncodingDetection::CanCheck(check)) checks.push_back(check);
    }
    return checks;
}

const char* NameOf(Utf8Check check) {
    switch (check) {
        case Utf8Check::Sequences:
            return "sequences";
        case Utf8Check::Ssse3:
            return "SSSE3";
        case Utf8Check::Avx2:
            return "AVX2";
    }
    return "?";
}

// Whether every fast check, and ScanUtf8, counts the bytes as the plain scan; says which did
// not, and where the bytes were, when one fails.
bool CountsAgree(const QByteArray& bytes, const QByteArray& where) {
    const TextEncoding::Utf8Scan want = SequenceScan(bytes);
    const auto differs = [&](const TextEncoding::Utf8Scan& got, const char* by) {
        if (got.stray == want.stray && got.multiByte == want.multiByte) return false;
        qWarning("%s, %s: stray %lld multi-byte %lld, the plain scan %lld and %lld", by,
                 where.constData(), static_cast<long long>(got.stray),
                 static_cast<long long>(got.multiByte), static_cast<long long>(want.stray),
                 static_cast<long long>(want.multiByte));
        return true;
    };
    for (const Utf8Check check : FastChecks()) {
        if (differs(EncodingDetection::ScanUtf8By(check, bytes.constData(), bytes.size()),
                    NameOf(check)))
            return false;
    }
    return !differs(TextEncoding::ScanUtf8(bytes.constData(), bytes.size()), "ScanUtf8");
}

QByteArray Hex(const QByteArray& bytes) { return bytes.toHex(' '); }

// What comes before and after a case: ASCII, or characters of two to four bytes (which straddle
// every boundary of a window), or nothing.
QByteArray Surround(int kind, int size) {
    static const QByteArray chars =
        QStringLiteral("\u00E9\u4E2D\U0001F600a\u20AC").toUtf8().repeated(64);
    return kind == 0 ? QByteArray(size, 'a') : chars.left(size);
}

}  // namespace

class EncodingDetectionTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        if (FastChecks().empty()) qWarning("no fast check on this processor: the plain one alone");
    }

    // Each kind of fault, and the valid sequences at the edges of the ranges, at every offset
    // across two windows of 64 bytes (and so of 32 and 16), after ASCII or characters of every
    // length (a sequence cut off by the case included), then before more of them or at the
    // very end of the bytes.
    void faultsAreCountedWhereverTheyFall_data() {
        QTest::addColumn<QByteArray>("bytes");
        using B = QByteArray;
        QTest::newRow("overlong two, C0") << B("\xC0\x80");
        QTest::newRow("overlong two, C1") << B("\xC1\xBF");
        QTest::newRow("overlong three") << B("\xE0\x80\x80");
        QTest::newRow("overlong three, last") << B("\xE0\x9F\xBF");
        QTest::newRow("overlong four") << B("\xF0\x80\x80\x80");
        QTest::newRow("overlong four, last") << B("\xF0\x8F\xBF\xBF");
        QTest::newRow("first surrogate") << B("\xED\xA0\x80");
        QTest::newRow("last surrogate") << B("\xED\xBF\xBF");
        QTest::newRow("beyond U+10FFFF") << B("\xF4\x90\x80\x80");
        QTest::newRow("far beyond U+10FFFF") << B("\xF4\xBF\xBF\xBF");
        QTest::newRow("F5") << B("\xF5\x80\x80\x80");
        QTest::newRow("F7 9F") << B("\xF7\x9F\xBF\xBF");
        QTest::newRow("F8") << B("\xF8\x88\x80\x80\x80");
        QTest::newRow("FE") << B("\xFE");
        QTest::newRow("FF") << B("\xFF");
        QTest::newRow("C0 alone") << B("\xC0");
        QTest::newRow("two cut short") << B("\xC3");
        QTest::newRow("three cut short") << B("\xE4\xB8");
        QTest::newRow("three, lead alone") << B("\xE4");
        QTest::newRow("four cut short") << B("\xF0\x9F\x98");
        QTest::newRow("four, two of it") << B("\xF0\x9F");
        QTest::newRow("ASCII as third byte") << B("\xE4\x41\xAD");
        QTest::newRow("ASCII as fourth byte") << B("\xF0\x9F\x98\x41");
        QTest::newRow("lead as third byte") << B("\xE4\xB8\xC3\xA9");
        QTest::newRow("lead after lead") << B("\xC3\xC3\xA9");
        QTest::newRow("stray continuation") << B("\x80");
        QTest::newRow("stray continuations") << B("\xBF\x80\xBF");
        QTest::newRow("one continuation too many") << B("\xC3\xA9\xA9");
        QTest::newRow("after a four") << B("\xF0\x9F\x98\x80\x80");
        QTest::newRow("Latin-1 between ASCII") << B("caf\xE9!");
        QTest::newRow("U+0080") << B("\xC2\x80");
        QTest::newRow("U+07FF") << B("\xDF\xBF");
        QTest::newRow("U+0800") << B("\xE0\xA0\x80");
        QTest::newRow("U+D7FF") << B("\xED\x9F\xBF");
        QTest::newRow("U+E000") << B("\xEE\x80\x80");
        QTest::newRow("U+FFFF") << B("\xEF\xBF\xBF");
        QTest::newRow("U+10000") << B("\xF0\x90\x80\x80");
        QTest::newRow("U+10FFFF") << B("\xF4\x8F\xBF\xBF");
    }
    void faultsAreCountedWhereverTheyFall() {
        QFETCH(QByteArray, bytes);
        const std::vector<QByteArray> afters = {Surround(0, 100), Surround(1, 100), QByteArray()};
        for (const int before : {0, 1}) {
            for (const QByteArray& after : afters) {
                for (int offset = 0; offset <= 140; ++offset) {
                    const QByteArray text = Surround(before, offset) + bytes + after;
                    QVERIFY(CountsAgree(text, Hex(text.mid(offset > 4 ? offset - 4 : 0, 16))));
                }
            }
        }
    }

    // Every lead above 0x7F with every next byte and a choice of the two after, at the end of
    // the first window and straddling it.
    void everyPairOfBytesIsCountedAlike() {
        const QByteArray later("\x41\x80\x8F\x90\xA0\xBF\xC3");
        for (int lead = 0x80; lead <= 0xFF; ++lead) {
            for (int next = 0; next <= 0xFF; ++next) {
                for (const char third : later) {
                    for (const char fourth : later) {
                        for (const int at : {60, 62}) {
                            QByteArray text(at, 'a');
                            text += static_cast<char>(lead);
                            text += static_cast<char>(next);
                            text += third;
                            text += fourth;
                            text += QByteArray(64, 'a');
                            if (!CountsAgree(text, Hex(text.mid(at, 4))))
                                QFAIL("a fast check counts these bytes otherwise");
                        }
                    }
                }
            }
        }
    }

    // Random bytes: mostly ASCII with characters and stray bytes among it, and bytes of any
    // value, of every length up to a few windows.
    void randomBytesAreCountedAlike() {
        QRandomGenerator random(20261223);
        const QByteArray chars = QStringLiteral("\u00E9\u4E2D\U0001F600\u20AC").toUtf8();
        for (int round = 0; round < 10000; ++round) {
            const int size = static_cast<int>(random.bounded(300));
            const bool anyBytes = round % 4 == 0;
            QByteArray text;
            while (text.size() < size) {
                const quint32 pick = random.bounded(100);
                if (anyBytes || pick < 3) {
                    text += static_cast<char>(random.bounded(256));
                } else if (pick < 30) {
                    const qsizetype at = random.bounded(static_cast<int>(chars.size()));
                    text += chars.mid(at, 1 + random.bounded(4));  // now and then cut
                } else {
                    text += static_cast<char>(0x20 + random.bounded(0x5F));
                }
            }
            QVERIFY(CountsAgree(text, "round " + QByteArray::number(round)));
        }
    }

    // A large file is checked in parts side by side: faults and characters at every byte around
    // where the parts meet, and at its end, are counted as one scan counts them.
    void partsOfALargeFileAddUp() {
        const QByteArray line =
            QStringLiteral("Le caf\u00E9 est pr\u00EAt, \u4E2D\u6587 \U0001F600 \u20AC\n").toUtf8();
        const QByteArray base = line.repeated((qsizetype{5} << 20) / line.size());
        const std::vector<QByteArray> cases = {
            QByteArray("\xF0\x9F\x98\x80"), QByteArray("\xE4\xB8"), QByteArray("\x80\x80"),
            QByteArray("\xED\xA0\x80"), QByteArray("\xC3\xA9\xE9")};
        for (const QByteArray& bytes : cases) {
            for (int shift = -5; shift <= 5; ++shift) {
                QByteArray text = base;
                for (int part = 1; part < 4; ++part) {
                    const qsizetype at = text.size() * part / 4 + shift;
                    text.replace(at, bytes.size(), bytes);
                }
                text.replace(text.size() - bytes.size() + (shift < 0 ? shift : 0), bytes.size(),
                             bytes);
                QVERIFY(CountsAgree(text, Hex(bytes) + " shifted " + QByteArray::number(shift)));
            }
        }
    }
};

QUILLET_TEST_MAIN(EncodingDetectionTest)
#include "test_encoding_detection.moc"
