// The editing core when memory runs out part-way through an edit: every allocation of a paste,
// a run of typing, a deletion, an undo, a redo and a Replace All is made to fail in turn. Each
// time the change is refused with an error, the text is byte for byte what it was, its line
// index agrees with it, the undo history still works, and a save writes that text.
#include <malloc.h>

#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <functional>

#include "document/TextFile.h"
#include "platform/Exception.h"
#include "platform/editor/textedit/EditCore.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUILLET_NO_MALLOC_FAULTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLET_NO_MALLOC_FAULTS 1
#endif
#endif

namespace {

// Allocations of this thread that may still succeed before one fails; negative: all succeed.
thread_local long allocationsLeft = -1;
thread_local bool failed = false;

[[maybe_unused]] bool ShouldFail() {  // unused where the sanitizer owns malloc
    if (allocationsLeft < 0) return false;
    if (allocationsLeft == 0) {
        failed = true;
        return true;
    }
    --allocationsLeft;
    return false;
}

}  // namespace

#ifndef QUILLET_NO_MALLOC_FAULTS
// Every allocation of the program (operator new and Qt's containers call these) goes through
// here, so a test can make one fail.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t size) { return ShouldFail() ? nullptr : __libc_malloc(size); }
void* calloc(size_t n, size_t size) { return ShouldFail() ? nullptr : __libc_calloc(n, size); }
void* realloc(void* p, size_t size) { return ShouldFail() ? nullptr : __libc_realloc(p, size); }
}
#endif

using textedit::EditCore;
using textedit::EditHistory;
using textedit::TextBuffer;

namespace {

using Step = std::function<void(EditCore&)>;

QByteArray Lines(int count, const char* word) {
    QByteArray text;
    for (int i = 0; i < count; ++i) text += QByteArray(word) + ' ' + QByteArray::number(i) + "\r\n";
    return text;
}

void CheckIndex(const TextBuffer& b, const QByteArray& expected) {
    TextBuffer fresh;
    fresh.SetText(expected);
    QCOMPARE(b.LineCount(), fresh.LineCount());
    for (qsizetype i = 0; i < fresh.LineCount(); ++i) QCOMPARE(b.LineStart(i), fresh.LineStart(i));
}

}  // namespace

Q_DECLARE_METATYPE(Step)

class TestTextEditOutOfMemory : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;

  private slots:
    void initTestCase() {
#ifdef QUILLET_NO_MALLOC_FAULTS
        QSKIP("the sanitizer owns malloc: no allocation can be made to fail here");
#endif
    }

    void everyAllocationFails_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Step>("before");  // what is done first, with memory to spare
        // What runs out of memory; its arguments are made beforehand, so that every allocation
        // counted is the editing core's.
        QTest::addColumn<Step>("change");
        const QByteArray text = Lines(400, "line");
        const QByteArray paste = Lines(300, "pasted");
        QTest::newRow("paste over a selection")
            << text << Step([](EditCore& c) { c.SetSelection(100, 2000); })
            << Step([paste](EditCore& c) {
                   c.Replace(c.SelectionStart(), c.SelectionEnd(), paste, EditHistory::Kind::Other);
               });
        QTest::newRow("typing that joins the last run") << text << Step([](EditCore& c) {
            c.SetSelection(50, 50);
            c.Replace(50, 50, "ab", EditHistory::Kind::Typing);
        }) << Step([c = QByteArray("c")](EditCore& core) {
            core.Replace(52, 52, c, EditHistory::Kind::Typing);
        });
        QTest::newRow("backspace that joins the last run")
            << text << Step([](EditCore& c) { c.Replace(90, 91, {}, EditHistory::Kind::Deleting); })
            << Step([](EditCore& c) { c.Replace(89, 90, {}, EditHistory::Kind::Deleting); });
        QTest::newRow("undo of a paste") << text << Step([paste](EditCore& c) {
            c.Replace(10, 3000, paste, EditHistory::Kind::Other);
        }) << Step([](EditCore& c) { c.Undo(); });
        QTest::newRow("redo of a paste") << text << Step([paste](EditCore& c) {
            c.Replace(10, 3000, paste, EditHistory::Kind::Other);
            c.Undo();
        }) << Step([](EditCore& c) { c.Redo(); });
        QTest::newRow("replace all, growing")
            << text << Step([](EditCore&) {})
            << Step([from = QByteArray("line"), to = QByteArray("a longer line")](EditCore& c) {
                   c.ReplaceAll(from, to, false, false);
               });
        QTest::newRow("replace all, shrinking, with breaks")
            << text << Step([](EditCore&) {})
            << Step([from = QByteArray("line"), to = QByteArray("l\n")](EditCore& c) {
                   c.ReplaceAll(from, to, false, false);
               });
    }
    void everyAllocationFails() {
        QFETCH(QByteArray, text);
        QFETCH(Step, before);
        QFETCH(Step, change);
        const QString path = dir_.filePath(QStringLiteral("saved.txt"));
        int failures = 0;
        for (long n = 0;; ++n) {
            EditCore core;
            core.SetText(text);
            before(core);
            const QByteArray was(core.Buffer().Text().constData(), core.Buffer().Size());
            const bool couldUndo = core.CanUndo();
            const qsizetype anchor = core.Anchor();
            const qsizetype caret = core.Caret();
            QString error;
            failed = false;
            allocationsLeft = n;
            try {
                change(core);
            } catch (const EOutOfResources& e) {
                error = e.Message();
            } catch (const std::bad_alloc&) {
                allocationsLeft = -1;
                QFAIL(qPrintable(QStringLiteral("std::bad_alloc escaped at allocation %1").arg(n)));
            }
            allocationsLeft = -1;
            if (!failed) {
                // Memory enough: the change is made.
                QVERIFY2(error.isEmpty(), qPrintable(error));
                QVERIFY(core.Buffer().Text() != was);
                CheckIndex(core.Buffer(), core.Buffer().Text());
                break;
            }
            if (error.isEmpty()) {
                // The failed allocation was one the change can do without (a join of pieces
                // put off to a later edit): the change is made whole.
                continue;
            }
            ++failures;
            QCOMPARE(error,
                     QStringLiteral("Not enough memory for this change: the text is as it was"));
            QCOMPARE(core.Buffer().Text(), was);
            CheckIndex(core.Buffer(), was);
            QCOMPARE(core.CanUndo(), couldUndo);
            QCOMPARE(core.Anchor(), anchor);
            QCOMPARE(core.Caret(), caret);
            SaveTextFile(path, core.Buffer().Text());
            QCOMPARE(BytesOf(path), was);
            if (couldUndo) {
                QVERIFY(core.Undo());
                QCOMPARE(core.Buffer().Text(), text);
            }
        }
        QVERIFY(failures > 0);
        qInfo("%d allocations failed in turn, each refused with the text as it was", failures);
    }

    // A Replace All whose result would pass the buffer's capacity is refused before it takes
    // any memory for the result.
    void replaceAllBeyondCapacityIsRefusedFirst() {
        EditCore core;
        const QByteArray text = QByteArray(100000, 'x');
        core.SetText(text);
        core.SetCapacity(150000);
        QString error;
        try {
            core.ReplaceAll("x", "yy", true, false);
        } catch (const EOutOfResources& e) {
            error = e.Message();
        }
        QCOMPARE(error, QStringLiteral("Text too large for the editor"));
        QCOMPARE(core.Buffer().Text(), text);
        QVERIFY(!core.CanUndo());
    }
};

QUILLET_TEST_MAIN(TestTextEditOutOfMemory)
#include "test_textedit_out_of_memory.moc"
