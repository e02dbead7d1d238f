// The settings store through the real main window: the first run, a full key, the mended
// handling of bad values, failed saves and a damaged hive, and the window's bounds.
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <csignal>

#include "forms/main/Stringslib.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/shell/FormBounds.h"
#include "settings/Settings.h"
#include "tests/support/FreshConfig.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestMain.h"

namespace {

// What the window shows of the fourteen values.
TSettings WindowState(const TMainForm& form) {
    // Reads the live widgets and flags, not the stored key, so a test sees what was applied. Only
    // the two bar flags come from outside `form`.
    TSettings s;
    const QRect b = FormBounds(form);
    s.Window_Top = b.top();
    s.Window_Left = b.left();
    s.Window_Width = b.width();
    s.Window_Height = b.height();
    s.BackColor = form.RichEdit->Color();
    s.Font = form.RichEdit->Font().Name;
    s.FontSize = form.RichEdit->Font().Size;
    s.FontColor = form.RichEdit->Font().Color;
    s.ToolBar = ToolBarVisible;
    s.StatusBar = StatusBarVisible;
    s.IconToggle = form.IconToggle;
    s.DefaultEditor = form.DefaultEditor;
    s.Snap = form.Snap;
    s.WordWrap = form.WordWrap;
    return s;
}

// Gives a failed comparison readable text. Stored() becomes "30,40 600x400 back 123456 font
// 'Liberation Mono' 14 colour ff bars 01 flags 0100": left comes before top, colours are in hex,
// and each flag is one digit.
QString Describe(const TSettings& s) {
    return QStringLiteral(
               "%1,%2 %3x%4 back %5 font '%6' %7 colour %8 bars %9%10 flags %11%12%13%14")
        .arg(s.Window_Left)
        .arg(s.Window_Top)
        .arg(s.Window_Width)
        .arg(s.Window_Height)
        .arg(s.BackColor, 0, 16)
        .arg(s.Font)
        .arg(s.FontSize)
        .arg(s.FontColor, 0, 16)
        .arg(s.ToolBar)
        .arg(s.StatusBar)
        .arg(s.IconToggle)
        .arg(s.DefaultEditor)
        .arg(s.Snap)
        .arg(s.WordWrap);
}

// The text comparison goes first so that a failure prints both sides; the second check uses the
// type's own equality. It expands to two statements and evaluates each argument twice, so use it
// inside braces and with arguments that can be repeated. A failure returns from the enclosing
// function, which must be void.
#define COMPARE_SETTINGS(actual, expected)          \
    QCOMPARE(Describe(actual), Describe(expected)); \
    QVERIFY((actual) == (expected))

// A full key of values that differ from every default, so that a default shows.
TSettings Stored() {
    // The two colours and the two sizes differ from each other as well, so fields swapped on the
    // way from key to window would show.
    TSettings s;
    s.Window_Top = 40;
    s.Window_Left = 30;
    s.Window_Width = 600;
    s.Window_Height = 400;
    s.BackColor = 0x123456;
    s.Font = QStringLiteral("Liberation Mono");
    s.FontSize = 14;
    s.FontColor = 0x0000FF;
    s.ToolBar = false;
    s.StatusBar = true;
    s.IconToggle = false;
    s.DefaultEditor = true;
    s.Snap = false;
    s.WordWrap = false;
    return s;
}

// The cast gives a negative number its 32-bit two's complement form: -100 becomes dword:ffffff9c,
// and 40 becomes dword:00000028. The tests with positions left of or above the screen depend on
// it.
QByteArray Dword(int v) {
    return "dword:" + QByteArray::number(static_cast<quint32>(v), 16).rightJustified(8, '0');
}

// The value lines of a key holding `s`, one per value in table order, with `replace`
// substituting the line of one value (an empty line removes it).
QByteArray KeyLines(const TSettings& s, const QString& name = {}, const QByteArray& line = {}) {
    // The order here has to follow the settings table, because the tests expect errors in that
    // order. Font is the one text value; it is quoted without escaping, so a name with a quote or
    // a backslash would not fit this helper.
    const QList<std::pair<const char*, QByteArray>> values = {
        {"Window_Top", Dword(s.Window_Top)},
        {"Window_Left", Dword(s.Window_Left)},
        {"Window_Width", Dword(s.Window_Width)},
        {"Window_Height", Dword(s.Window_Height)},
        {"BackColor", Dword(s.BackColor)},
        {"Font", "\"" + s.Font.toLatin1() + "\""},
        {"FontSize", Dword(s.FontSize)},
        {"FontColor", Dword(s.FontColor)},
        {"ToolBar", Dword(s.ToolBar)},
        {"StatusBar", Dword(s.StatusBar)},
        {"IconToggle", Dword(s.IconToggle)},
        {"DefaultEditor", Dword(s.DefaultEditor)},
        {"Snap", Dword(s.Snap)},
        {"WordWrap", Dword(s.WordWrap)},
    };
    QByteArray out;
    for (const auto& [n, data] : values) {
        // With the default `name` nothing matches and the full key comes out. `line` is the raw
        // text after the equals sign, so a caller can give a value a wrong type or length.
        // FontSize with an empty line leaves thirteen lines.
        if (name == QLatin1String(n)) {
            if (!line.isEmpty()) out += "\"" + QByteArray(n) + "\"=" + line + "\n";
        } else {
            out += "\"" + QByteArray(n) + "\"=" + data + "\n";
        }
    }
    return out;
}

// Keeps the order of the key, which the first-run test compares directly; VerifyWholeKey sorts the
// result instead.
QStringList ValueNames(const TRegKey& key) {
    QStringList names;
    for (const TRegValue& v : key.Values) names << v.Name;
    return names;
}

QStringList TableNames() {
    QStringList names;
    for (const TSettingValue& v : SettingValues()) names << QLatin1String(v.Name);
    return names;
}

// Checks that the key holds all fourteen values, each of its type, equal to `s`. A value that
// was missing comes back at the end of the key.
void VerifyWholeKey(const FreshConfig& config, const TSettings& s) {
    // Parses the file on disk, so it proves what was saved and not what the window holds. A failed
    // check here returns from this helper only: the test is marked as failed, but its remaining
    // lines still run.
    const auto hive = config.Hive();
    QVERIFY2(hive, "the hive does not parse");
    const TRegKey* key = config.SettingsKey(*hive);
    QVERIFY(key);
    QStringList names = ValueNames(*key);
    QStringList table = TableNames();
    // Sorting both lists ignores the order but still catches a missing, extra or doubled name.
    names.sort();
    table.sort();
    QCOMPARE(names, table);
    for (const TRegValue& v : key->Values) {
        // A value that was loaded from another type must have been written back in its proper one.
        // Font stored as an expandable string, for instance, has to come back as REG_SZ.
        QCOMPARE(v.Type, v.Name == u"Font"_qs ? unsigned{REG_SZ} : unsigned{REG_DWORD});
    }
    QStringList errors;
    // Reads back through the program's own loader. The errors are collected because a value that
    // fails takes its default, which could happen to equal the expected one and hide the failure.
    const TSettings back = ReadSettings([&](const Exception& e) { errors << e.Message(); });
    QCOMPARE(errors, QStringList());
    COMPARE_SETTINGS(back, s);
}

// Runs the close query handler without closing the window, so a test can call it repeatedly and go
// on inspecting the form. `canClose` is the answer reached so far, and the handler's final answer
// is returned.
bool CloseQuery(TMainForm& form, bool canClose = true) {
    form.OnCloseQuery(canClose);
    return canClose;
}

// Makes file writes fail on demand, as a full disk would, for as long as the object lives. The
// limit applies to the whole process, a redirected test log included, so keep its scope down to
// the one action under test.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error that the code under test can handle. The destructor leaves
        // it ignored.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Starting from the saved limits keeps the hard limit as it is. Only the soft one is
        // lowered, which is why an unprivileged process can raise it again in the destructor.
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    rlimit saved_{};
};

// Answers every message box with OK and records it; for prompts whose text cannot be known
// before (a file name with a time in it).
class RecordingSeam final : public TModalSeam {
  public:
    // Construct it before the forms: the box it has to catch appears while they are being built.
    // Declared first, it is also destroyed after them.
    RecordingSeam() { SetModalSeam(this); }
    ~RecordingSeam() override { SetModalSeam(nullptr); }
    QStringList boxes;
    int MessageBox(QWidget*, const QString& text, const QString& caption, unsigned) override {
        // The caption goes in front, so one string is enough to check both the title and the text.
        boxes << caption + QStringLiteral(": ") + text;
        return IDOK;
    }
    void MessageBeep(unsigned) override {}
    // The file, font, colour and printer dialogs report false without showing anything, so an
    // unexpected one cannot block the run.
    bool Execute(TOpenDialog&) override { return false; }
    bool Execute(TSaveDialog&) override { return false; }
    bool Execute(TFontDialog&) override { return false; }
    bool Execute(TColorDialog&) override { return false; }
    bool Execute(TPrintDialog&) override { return false; }
    bool Execute(TPrinterSetupDialog&) override { return false; }
};

}  // namespace

// Most tests follow one order: write the hive, create the seam and its expected boxes, build
// QuilletForms, then compare. Building the forms is what loads the settings, so anything that
// should affect the load has to be in place before that line.
class TestSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshConfig> config_;

  private slots:
    // Qt Test calls this before each test function and each data row, so no hive carries over.
    // cleanup() runs after the test's locals are gone, so the forms and the seam end before their
    // configuration does.
    void init() { config_ = std::make_unique<FreshConfig>(); }
    void cleanup() { config_.reset(); }

    // With no hive written beforehand, building the window has to create the key. The test checks
    // the names in order, the exact bytes and the window itself.
    void firstRunWritesTheDefaults() {
        ScriptedSeam seam;
        QuilletForms forms;
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        const auto hive = config_->Hive();
        QVERIFY(hive);
        const TRegKey* key = config_->SettingsKey(*hive);
        QVERIFY(key);
        QCOMPARE(ValueNames(*key),
                 (QStringList{u"Window_Top"_qs, u"Window_Left"_qs, u"Window_Width"_qs,
                              u"Window_Height"_qs, u"BackColor"_qs, u"Font"_qs, u"FontSize"_qs,
                              u"FontColor"_qs, u"ToolBar"_qs, u"StatusBar"_qs, u"IconToggle"_qs,
                              u"DefaultEditor"_qs, u"Snap"_qs, u"WordWrap"_qs}));
        // Pins the file format as well as the values: 0x83 is 131, 0xae is 174, 0x1f4 is 500,
        // 0x203 is 515 and 0x0c is 12. Changing a default or the way numbers are written breaks
        // this text.
        QVERIFY(config_->HiveBytes().contains(
            "[HKEY_CURRENT_USER\\Software\\Quillet]\n"
            "\"Window_Top\"=dword:00000083\n\"Window_Left\"=dword:000000ae\n"
            "\"Window_Width\"=dword:000001f4\n\"Window_Height\"=dword:00000203\n"
            "\"BackColor\"=dword:00808000\n\"Font\"=\"MS Sans Serif\"\n"
            "\"FontSize\"=dword:0000000c\n\"FontColor\"=dword:00000000\n"
            "\"ToolBar\"=dword:00000001\n\"StatusBar\"=dword:00000001\n"
            "\"IconToggle\"=dword:00000001\n\"DefaultEditor\"=dword:00000000\n"
            "\"Snap\"=dword:00000001\n\"WordWrap\"=dword:00000001\n"));

        TMainForm& w = *forms.main;
        // QRect takes left, top, width and height, while the key stores the top first; hence 174
        // before 131.
        QCOMPARE(FormBounds(w), QRect(174, 131, 500, 515));
        QCOMPARE(w.RichEdit->Color(), TColor{0x00808000});
        QCOMPARE(w.RichEdit->Font().Name, u"MS Sans Serif"_qs);
        QCOMPARE(w.RichEdit->Font().Size, 12);
        QCOMPARE(w.RichEdit->Font().Color, clBlack);
        QVERIFY(!w.ToolBar->isHidden());
        QVERIFY(w.ToolBarMenu->isChecked());
        QVERIFY(!w.StatusBar->isHidden());
        QVERIFY(w.StatusBarMenu->isChecked());
        QVERIFY(!w.New1->icon().isNull());  // icons in the menu
        QVERIFY(w.RichEdit->WordWrap());
        QVERIFY(w.IconToggle && !w.DefaultEditor && w.Snap && w.WordWrap);
        COMPARE_SETTINGS(WindowState(w), DefaultSettings());
    }

    void fullKeyIsNotWritten() {
        // Written as the system's own export would be: a rewrite would show.
        QByteArray text = HiveWithKey(KeyLines(Stored()));
        // Windows line ends and a comment line are details that a parse and rewrite would be
        // likely to lose. The two steps below put the comment in front and then swap it with the
        // header, so that REGEDIT4 stays the first line.
        text.replace("\n", "\r\n");
        text.prepend("; kept as it is\r\n");
        text.replace("; kept as it is\r\nREGEDIT4", "REGEDIT4\r\n; kept as it is");
        config_->WriteHive(text);
        ScriptedSeam seam;
        QuilletForms forms;
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(config_->HiveBytes(), text);
        // No temporary, lock or backup file may remain beside the hive either, hidden ones
        // included.
        QCOMPARE(QDir(config_->HiveFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"user.reg"_qs});
        COMPARE_SETTINGS(WindowState(*forms.main), Stored());
        // Applied as stored: the bars, the menu's icons and wrapping follow the flags.
        QVERIFY(forms.main->ToolBar->isHidden());
        // WindowState reads the flag for this bar, not the widgets, so the menu's check mark needs
        // a check of its own.
        QVERIFY(!forms.main->ToolBarMenu->isChecked());
        QVERIFY(forms.main->New1->icon().isNull());
        QVERIFY(!forms.main->RichEdit->WordWrap());
    }

    // Each row spoils one value of an otherwise full key. The cases separate three outcomes: too
    // many bytes or no value, a type that is not accepted, and odd data that is taken without an
    // error.
    void badValueAtLoad_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("line");   // empty: the value is missing
        QTest::addColumn<QString>("error");     // empty: none
        QTest::addColumn<QString>("expected");  // what the value becomes, as text
        QTest::newRow("FontSize missing")
            << "FontSize" << QByteArray() << "Failed to get data for 'FontSize'"
            << "12";
        // Three characters and the terminator make 4 bytes, which fit a number's space, so the
        // read succeeds and the type is what fails. In the next row a fourth digit makes 5 bytes,
        // and the read itself fails before the type counts.
        QTest::newRow("Window_Top a string of 4 bytes")
            << "Window_Top" << QByteArray("\"100\"") << "Invalid data type for 'Window_Top'"
            << "131";
        QTest::newRow("Window_Top a string of 5 bytes")
            << "Window_Top" << QByteArray("\"1000\"") << "Failed to get data for 'Window_Top'"
            << "131";
        // hex(4) is the number type given as raw bytes, so the type is right and the length alone
        // causes the error.
        QTest::newRow("Window_Width of 5 bytes")
            << "Window_Width" << QByteArray("hex(4):01,02,03,04,05")
            << "Failed to get data for 'Window_Width'"
            << "500";
        // Two bytes fit, so this is a type error. The default 0x808000 is 8421376 in decimal.
        QTest::newRow("BackColor binary")
            << "BackColor" << QByteArray("hex:01,02") << "Invalid data type for 'BackColor'"
            << "8421376";
        // The low byte comes first, so ff,00 is 0x00ff, or 255, with the absent upper bytes
        // counted as zero. A short number is accepted where a long one is not.
        QTest::newRow("FontColor of 2 bytes, no error")
            << "FontColor" << QByteArray("hex(4):ff,00") << ""
            << "255";
        QTest::newRow("ToolBar a string")
            << "ToolBar" << QByteArray("\"0\"") << "Invalid data type for 'ToolBar'"
            << "1";
        QTest::newRow("WordWrap missing")
            << "WordWrap" << QByteArray() << "Failed to get data for 'WordWrap'"
            << "1";
        QTest::newRow("Font a dword")
            << "Font" << QByteArray("dword:00000001") << "Invalid data type for 'Font'"
            << "MS Sans Serif";
        QTest::newRow("Font a multi string")
            << "Font" << QByteArray("hex(7):41,00,00") << "Invalid data type for 'Font'"
            << "MS Sans Serif";
        // The bytes spell %HOME% with a terminator. The expandable type is accepted for Font, but
        // the variable is not replaced.
        QTest::newRow("Font expandable, taken literally")
            << "Font" << QByteArray("hex(2):25,48,4f,4d,45,25,00") << ""
            << "%HOME%";
        // Of the 26 letters, 10 digits and 4 letters, the first 31 characters remain: the alphabet
        // and 01234. The cut is silent, and the next close query saves the short name.
        QTest::newRow("Font of 40 characters cut to 31")
            << "Font" << QByteArray("\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd\"") << ""
            << "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
        // The result is neither the stored face nor the default MS Sans Serif: an empty name
        // leaves the face the editor already has.
        QTest::newRow("Font empty keeps the editor's face") << "Font" << QByteArray("\"\"") << ""
                                                            << "Courier New";
        QTest::newRow("DefaultEditor 7 is true")
            << "DefaultEditor" << QByteArray("dword:00000007") << ""
            << "1";
        // fffffffe is -2 as a signed number. There is no range check on the size, and the same
        // number has to survive the save.
        QTest::newRow("negative size, applied as stored")
            << "FontSize" << QByteArray("dword:fffffffe") << ""
            << "-2";
    }
    void badValueAtLoad() {
        QFETCH(QString, name);
        QFETCH(QByteArray, line);
        QFETCH(QString, error);
        QFETCH(QString, expected);
        config_->WriteHive(HiveWithKey(KeyLines(Stored(), name, line)));
        ScriptedSeam seam;
        // The expectation has to be registered before the forms exist, since the box appears
        // during their construction.
        if (!error.isEmpty()) seam.ExpectErrorBox(ErrorBoxText(error));
        QuilletForms forms;
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QVERIFY(MainForm == forms.main.get());  // the window was built and goes on

        // Every other value as stored; this one as expected.
        TSettings want = Stored();
        // Finds the table row with this name and changes the matching field of `want` through its
        // member pointer, which saves a branch for each of the fourteen names.
        for (const TSettingValue& v : SettingValues()) {
            if (name != QLatin1String(v.Name)) continue;
            std::visit(
                [&](auto field) {
                    using T = std::remove_reference_t<decltype(want.*field)>;
                    // The lambda is compiled for each field type in the variant, so the text and
                    // number assignments have to be separated at compile time. For a flag the cast
                    // turns any nonzero number into true.
                    if constexpr (std::is_same_v<T, QString>) {
                        want.*field = expected;
                    } else {
                        want.*field = static_cast<T>(expected.toInt());
                    }
                },
                v.Field);
        }
        COMPARE_SETTINGS(WindowState(*forms.main), want);

        // The next close query writes a whole key.
        QVERIFY(CloseQuery(*forms.main));
        // The bad value has now been replaced by what the window shows, in the right type, and the
        // other thirteen are unchanged.
        VerifyWholeKey(*config_, want);
    }

    // However many values fail, the start shows one error box: the first failing value's;
    // each failing value takes its default. An empty key fails first on Window_Top.
    void aLoadShowsOneErrorAtMost_data() {
        QTest::addColumn<bool>("emptyKey");
        QTest::addColumn<QStringList>("bad");  // "Name=line"; an empty line: missing
        QTest::addColumn<QString>("error");
        QTest::newRow("empty key")
            << true << QStringList() << "Failed to get data for 'Window_Top'";
        // The rows list the values out of table order on purpose. Window_Width comes before
        // FontSize and ToolBar in the table, so its error is the one shown, though it is listed
        // last.
        QTest::newRow("three bad values") << false
                                          << QStringList{u"ToolBar=\"0\""_qs, u"FontSize="_qs,
                                                         u"Window_Width=hex(4):01,02,03,04,05"_qs}
                                          << "Failed to get data for 'Window_Width'";
        // BackColor precedes WordWrap in the table, so the type error wins over the missing value.
        QTest::newRow("a wrong type before a missing value")
            << false << QStringList{u"WordWrap="_qs, u"BackColor=hex:01,02"_qs}
            << "Invalid data type for 'BackColor'";
    }
    void aLoadShowsOneErrorAtMost() {
        QFETCH(bool, emptyKey);
        QFETCH(QStringList, bad);
        QFETCH(QString, error);
        const TSettings defaults = DefaultSettings();
        TSettings want = emptyKey ? defaults : Stored();
        if (emptyKey) want.Font = QStringLiteral("Courier New");  // absent text is no error
        QByteArray lines = emptyKey ? QByteArray() : KeyLines(Stored());
        for (const QString& entry : bad) {
            // Splits at the first equals sign. "FontSize=" gives an empty line, which removes the
            // value.
            const QString name = entry.section(u'=', 0, 0);
            const QByteArray line = entry.section(u'=', 1).toLatin1();
            const QByteArray prefix = "\"" + name.toLatin1() + "\"=";
            // The newline anchors the match to the start of a line. A name that is not found gives
            // -1 + 1 = 0 and stops at the check below. So does Window_Top, because the first line
            // has no newline before it.
            const qsizetype at = lines.indexOf("\n" + prefix) + 1;
            QVERIFY(at > 0);
            // One past the line's own newline, so that replacing or removing the line leaves no
            // blank one behind.
            const qsizetype end = lines.indexOf('\n', at) + 1;
            lines.replace(at, end - at, line.isEmpty() ? QByteArray() : prefix + line + "\n");
            for (const TSettingValue& v : SettingValues()) {
                if (name != QLatin1String(v.Name)) continue;
                // One generic lambda serves text, numbers and flags, since both sides use the same
                // member pointer.
                std::visit([&](auto field) { want.*field = defaults.*field; }, v.Field);
            }
        }
        config_->WriteHive(HiveWithKey(lines));
        ScriptedSeam seam;
        seam.ExpectErrorBox(ErrorBoxText(error));
        QuilletForms forms;
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        COMPARE_SETTINGS(WindowState(*forms.main), want);
        // Not repaired at load: the key stays as it was until the close query.
        QCOMPARE(config_->HiveBytes(), HiveWithKey(lines));
        QVERIFY(CloseQuery(*forms.main));
        VerifyWholeKey(*config_, want);
    }

    void flagOfSevenIsWrittenBackAsOne() {
        // Any nonzero number loads as true, and the save writes the flag and not the original
        // number, so 7 becomes 1 in the file.
        config_->WriteHive(HiveWithKey(KeyLines(Stored(), u"IconToggle"_qs, "dword:00000007")));
        ScriptedSeam seam;
        QuilletForms forms;
        QVERIFY(forms.main->IconToggle);
        QVERIFY(!forms.main->New1->icon().isNull());
        QVERIFY(CloseQuery(*forms.main));
        QVERIFY(config_->HiveBytes().contains("\n\"IconToggle\"=dword:00000001\n"));
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    void deletedFontKeepsTheEditorsFace() {
        // The empty braces remove the Font line. Unlike a missing number, missing text raises no
        // error box, and the stored size of 14 is still applied to the editor's own face.
        config_->WriteHive(HiveWithKey(KeyLines(Stored(), u"Font"_qs, {})));
        ScriptedSeam seam;
        QuilletForms forms;
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(forms.main->RichEdit->Font().Name, u"Courier New"_qs);
        QCOMPARE(forms.main->RichEdit->Font().Size, 14);
        QVERIFY(CloseQuery(*forms.main));
        QVERIFY(config_->HiveBytes().contains("\n\"Font\"=\"Courier New\"\n"));
    }

    void refusedCloseWritesAllTheSame() {
        ScriptedSeam seam;
        QuilletForms forms;
        TMainForm& w = *forms.main;
        // The default is a visible status bar, so one trigger hides it. The colour below is set on
        // the editor directly, which shows that the save asks the widget for it.
        w.StatusBarMenu->trigger();
        w.RichEdit->SetColor(0x00ABCDEF);
        // Step 1 has refused the close: the values are written, and the close stays refused.
        QVERIFY(!CloseQuery(w, false));
        TSettings want = DefaultSettings();
        want.StatusBar = false;
        want.BackColor = 0x00ABCDEF;
        VerifyWholeKey(*config_, want);
        // Every later close query writes them again.
        w.ToolBarMenu->trigger();
        // `want` keeps the earlier changes, so this also checks that a second save does not undo
        // the first.
        QVERIFY(!CloseQuery(w, false));
        want.ToolBar = false;
        VerifyWholeKey(*config_, want);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    void saveWritesTheWindowAsItIs() {
        ScriptedSeam seam;
        QuilletForms forms;
        TMainForm& w = *forms.main;
        SetFormBounds(w, QRect(20, 30, 420, 380));
        // Bold and italic are not among the stored values, so they have no counterpart in `want`;
        // name, size and colour do.
        w.RichEdit->SetFont(TFont{u"Liberation Serif"_qs, 16, 0x00FF00, fsBold | fsItalic});
        w.WordWrap = false;
        w.Snap = false;
        w.DefaultEditor = true;
        QVERIFY(forms.main->close());  // the real close: the close query and then the end
        TSettings want = DefaultSettings();
        want.Window_Left = 20;
        want.Window_Top = 30;
        want.Window_Width = 420;
        want.Window_Height = 380;
        want.Font = u"Liberation Serif"_qs;
        want.FontSize = 16;
        want.FontColor = 0x00FF00;
        want.WordWrap = false;
        want.Snap = false;
        want.DefaultEditor = true;
        VerifyWholeKey(*config_, want);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    void keyRemovedWhileRunningComesBackWhole() {
        ScriptedSeam seam;
        QuilletForms forms;
        forms.main->StatusBarMenu->trigger();
        // The save cannot count on the key created at the start. It has to build the file again
        // from the window's state, including the values that did not change.
        QVERIFY(QFile::remove(config_->HivePath()));
        QVERIFY(CloseQuery(*forms.main));
        TSettings want = DefaultSettings();
        want.StatusBar = false;
        VerifyWholeKey(*config_, want);
        // Only the editor's key: nothing was written into Software itself.
        QVERIFY(config_->Hive()->Find(u"Software"_qs)->Values.empty());
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
    }

    void failedSaveLetsTheWindowClose() {
        ScriptedSeam seam;
        QuilletForms forms;
        const QByteArray before = config_->HiveBytes();
        // Gives the save something new to write, so an unchanged file afterwards means that the
        // write failed and not that nothing differed.
        forms.main->ToolBarMenu->trigger();
        // Window_Top is first in the table, so it is the value named. This text is passed as it
        // is, without the ErrorBoxText wrapping that the load errors get.
        seam.ExpectErrorBox(u"Failed to set data for 'Window_Top'"_qs);
        bool closed = false;
        {
            // Sixteen bytes are far fewer than the hive needs. The inner block lifts the limit
            // before the checks, which may have to write output of their own.
            FileSizeLimit full(16);
            closed = forms.main->close();
        }
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QVERIFY(closed);
        QCOMPARE(config_->HiveBytes(), before);  // the hive on disk as it was
    }

    void firstRunThatCannotCreateTheKey() {
        // A file where the settings folder should be.
        QFile blocker(config_->HiveFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ScriptedSeam seam;
        seam.ExpectErrorBox(ErrorBoxText(u"Failed to create key Quillet"_qs));
        QuilletForms forms;
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        COMPARE_SETTINGS(WindowState(*forms.main), DefaultSettings());
        // The save at close has to create the key too and fails the same way, so a second box is
        // expected. The window must still close.
        seam.ExpectErrorBox(ErrorBoxText(u"Failed to create key Quillet"_qs));
        QVERIFY(forms.main->close());
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QVERIFY(QFileInfo(config_->HiveFolder()).isFile());
    }

    void firstRunThatCannotWriteTheDefaults() {
        ScriptedSeam seam;
        seam.ExpectErrorBox(ErrorBoxText(u"Failed to create key Quillet"_qs));
        // Held by pointer so that the forms are built under the limit but outlive the block that
        // sets it.
        std::unique_ptr<QuilletForms> forms;
        {
            FileSizeLimit full(16);
            forms = std::make_unique<QuilletForms>();
        }
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        COMPARE_SETTINGS(WindowState(*forms->main), DefaultSettings());
        // The failed write must not leave a partial file, which the next start would take for a
        // damaged hive.
        QVERIFY(!config_->HiveExists());
    }

    void damagedHiveIsKeptAsideAndTheUserTold() {
        // Ends in the middle of a value name, like a file whose writing was interrupted.
        const QByteArray damaged = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quillet]\n\"Win";
        config_->WriteHive(damaged);
        // The name of the copy set aside contains a time, so the exact text cannot be scripted.
        // The box is recorded and compared with the file found in the folder.
        RecordingSeam seam;
        QuilletForms forms;
        const QStringList aside = QDir(config_->HiveFolder()).entryList({u"user.reg.corrupt-*"_qs});
        QCOMPARE(aside.size(), 1);
        QFile kept(config_->HiveFolder() + u'/' + aside[0]);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), damaged);
        QCOMPARE(seam.boxes.size(), 1);
        QVERIFY2(seam.boxes[0].startsWith(u"Quillet: "_qs) && seam.boxes[0].contains(aside[0]),
                 qPrintable(seam.boxes[0]));
        // Then as on a first run.
        COMPARE_SETTINGS(WindowState(*forms.main), DefaultSettings());
        // The damaged file was moved away and a new, complete hive took its place in the same
        // start.
        VerifyWholeKey(*config_, DefaultSettings());
    }

    void positionOffEveryScreen_data() {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("moved");
        QTest::newRow("far right") << QPoint(5000, 40) << QSize(300, 200) << true;
        QTest::newRow("far left") << QPoint(-4000, 40) << QSize(300, 200) << true;
        QTest::newRow("far above") << QPoint(30, -3000) << QSize(300, 200) << true;
        QTest::newRow("far below") << QPoint(30, 9000) << QSize(300, 200) << true;
        // With the top at -100 and a height of 400, three quarters of the window is below the
        // screen's top edge, yet it is moved: what counts is whether the title bar can be reached,
        // not how much is visible.
        QTest::newRow("title bar above the screen") << QPoint(30, -100) << QSize(300, 400) << true;
        QTest::newRow("partly off, title bar reachable")
            << QPoint(-150, 10) << QSize(300, 200) << false;
        QTest::newRow("reaching past the bottom") << QPoint(30, 300) << QSize(300, 500) << false;
    }
    void positionOffEveryScreen() {
        QFETCH(QPoint, stored);
        QFETCH(QSize, size);
        QFETCH(bool, moved);
        TSettings s = Stored();
        s.Window_Left = stored.x();
        s.Window_Top = stored.y();
        s.Window_Width = size.width();
        s.Window_Height = size.height();
        config_->WriteHive(HiveWithKey(KeyLines(s)));
        ScriptedSeam seam;
        QuilletForms forms;
        const QRect bounds = FormBounds(*forms.main);
        QCOMPARE(bounds.size(), size);  // the size as stored
        // The expected corner is computed from the actual screen. On one 1000 wide, a left of 5000
        // with width 300 becomes 700. The + 1 is needed because QRect::right() is left + width -
        // 1. The inner maximum keeps the clamp's range valid for a window taller than the screen.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        if (!moved) {
            QCOMPARE(bounds.topLeft(), stored);
            return;
        }
        // Onto the primary screen, as near as it goes to where it was.
        const QPoint want(std::clamp(stored.x(), screen.left(), screen.right() + 1 - size.width()),
                          std::clamp(stored.y(), screen.top(),
                                     std::max(screen.top(), screen.bottom() + 1 - size.height())));
        QCOMPARE(bounds.topLeft(), want);
        QVERIFY(screen.contains(bounds.topLeft()));
        // Every other value as stored.
        TSettings want2 = s;
        want2.Window_Left = want.x();
        want2.Window_Top = want.y();
        COMPARE_SETTINGS(WindowState(*forms.main), want2);
    }

    void reachablePositionRules() {
        // The screens are side by side, but the second is 200 shorter, which leaves an uncovered
        // area below it. The corner (1200, 700) falls there and moves to 1000 - 300 = 700 and 800
        // - 300 = 500.
        const QList<QRect> screens = {QRect(0, 0, 1000, 800), QRect(1000, 0, 800, 600)};
        // On the second screen: kept.
        QCOMPARE(ReachablePosition(QRect(1200, 100, 300, 300), screens), QPoint(1200, 100));
        // Where the second screen was, below it: onto the first one.
        QCOMPARE(ReachablePosition(QRect(1200, 700, 300, 300), screens), QPoint(700, 500));
        // Wider than the screen: its left edge at the screen's.
        QCOMPARE(ReachablePosition(QRect(-5000, 10, 3000, 300), screens), QPoint(0, 10));
        // A zero size is still placed by its corner.
        QCOMPARE(ReachablePosition(QRect(-10, -10, 0, 0), screens), QPoint(0, 0));
        // This corner is on the first screen and stays. An overlap test alone would reject it,
        // since an empty rectangle intersects nothing.
        QCOMPARE(ReachablePosition(QRect(10, 10, 0, 0), screens), QPoint(10, 10));
    }

    void reachableBoundsRules_data() {
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("want");
        QTest::newRow("fits: as stored")
            << QPoint(100, 50) << QSize(500, 400) << QRect(100, 50, 500, 400);
        // 174 plus the largest int does not fit an int, so the far edge cannot be computed before
        // the size is cut. The position and the size are passed separately for such values.
        QTest::newRow("largest size on the first screen")
            << QPoint(174, 131) << QSize(0x7fffffff, 0x7fffffff) << QRect(0, 0, 1000, 800);
        // The bottom would be at 1000 on a screen 800 high, but 500 is not taller than the screen,
        // so neither size nor position changes.
        QTest::newRow("partly past the bottom, not larger: kept")
            << QPoint(30, 500) << QSize(300, 500) << QRect(30, 500, 300, 500);
        // The corner is on the second screen, so that screen's 800 by 600 sets the limit, not the
        // larger first one.
        QTest::newRow("larger than the second screen")
            << QPoint(1100, 10) << QSize(5000, 5000) << QRect(1000, 0, 800, 600);
        // The directions are handled separately: the width is cut to 1000, which moves the left
        // from 20 to 0, while the top stays at 30.
        QTest::newRow("too wide only")
            << QPoint(20, 30) << QSize(4000, 300) << QRect(0, 30, 1000, 300);
        // The height is cut to 800 first, so the only top that fits is 0. The left goes from -9000
        // to the nearest edge, and the width stays at 300.
        QTest::newRow("off every screen, too tall")
            << QPoint(-9000, 9000) << QSize(300, 0x7fffffff) << QRect(0, 0, 300, 800);
    }
    void reachableBoundsRules() {
        QFETCH(QPoint, topLeft);
        QFETCH(QSize, size);
        QFETCH(QRect, want);
        const QList<QRect> screens = {QRect(0, 0, 1000, 800), QRect(1000, 0, 800, 600)};
        QCOMPARE(ReachableBounds(topLeft, size, screens), want);
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included below
// it for the test slots to be found.
QUILLET_TEST_MAIN(TestSettings)
#include "test_settings.moc"
