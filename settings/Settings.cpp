/*
 * Loads and saves a TSettings through one table, whose rows tie a registry name to a pointer to
 * member and a default. Defaults, reading and writing all walk that table, and std::visit on the
 * pointer's type picks the integer, flag or text form. ReadSettings and WriteSettings both start
 * with OpenSettingsKey, which leaves the registry object at the key that the value names are
 * relative to. They differ in errors: a load gets over them with defaults, a save lets a failed
 * write out to its caller.
 */
#include "settings/Settings.h"

#include "platform/registry/Registry.h"

#include <utility>

const std::vector<TSettingValue>& SettingValues() {
    // A row's default must hold the same kind as its field: SetDefault fetches it with std::get,
    // which throws std::bad_variant_access on a mismatch.
    static const std::vector<TSettingValue> values = {
        {"Window_Top", &TSettings::Window_Top, 131},
        {"Window_Left", &TSettings::Window_Left, 174},
        {"Window_Width", &TSettings::Window_Width, 500},
        {"Window_Height", &TSettings::Window_Height, 515},
        {"BackColor", &TSettings::BackColor, clTeal},
        {"Font", &TSettings::Font, QStringLiteral("MS Sans Serif")},
        {"FontSize", &TSettings::FontSize, 12},
        {"FontColor", &TSettings::FontColor, clBlack},
        {"ToolBar", &TSettings::ToolBar, true},
        {"StatusBar", &TSettings::StatusBar, true},
        {"IconToggle", &TSettings::IconToggle, true},
        {"DefaultEditor", &TSettings::DefaultEditor, false},
        {"Snap", &TSettings::Snap, true},
        {"WordWrap", &TSettings::WordWrap, true},
    };
    return values;
}

namespace {

// Gathers the lambdas' call operators into one overload set for std::visit. A kind added to Field
// without a lambda for it fails to compile.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

void SetDefault(TSettings& s, const TSettingValue& v) {
    std::visit(Overload{[&](int TSettings::*f) { s.*f = std::get<int>(v.Default); },
                        [&](bool TSettings::*f) { s.*f = std::get<bool>(v.Default); },
                        [&](QString TSettings::*f) { s.*f = std::get<QString>(v.Default); }},
               v.Field);
}

// The field is assigned only after the read has returned, so a read that throws leaves the default
// already in it.
void ReadValue(TRegistry& reg, TSettings& s, const TSettingValue& v) {
    const QString name = QLatin1String(v.Name);
    std::visit(Overload{[&](int TSettings::*f) { s.*f = reg.ReadInteger(name); },
                        [&](bool TSettings::*f) { s.*f = reg.ReadBool(name); },
                        [&](QString TSettings::*f) {
                            // Taken literally, an expandable string included.
                            s.*f = reg.ReadString(name).left(kMaxFaceName);
                        }},
               v.Field);
}

void WriteValue(TRegistry& reg, const TSettings& s, const TSettingValue& v) {
    const QString name = QLatin1String(v.Name);
    std::visit(Overload{[&](int TSettings::*f) { reg.WriteInteger(name, s.*f); },
                        [&](bool TSettings::*f) { reg.WriteBool(name, s.*f); },
                        [&](QString TSettings::*f) { reg.WriteString(name, s.*f); }},
               v.Field);
}

// Runs one step; an error is reported and the caller goes on.
template <class F>
void Attempt(const TSettingsReport& report, F&& step) {
    try {
        step();
    } catch (const Exception& e) {
        report(e);
    }
}

bool OpenSettingsKey(TRegistry& reg, const TSettingsReport& report) {
    bool opened = false;
    Attempt(report, [&] { reg.OpenKey(QStringLiteral("Software"), false); });
    // A damaged hive is reported by the first open, which opens nothing: once more.
    if (!reg.HasCurrentKey()) {
        Attempt(report, [&] { reg.OpenKey(QStringLiteral("Software"), false); });
    }
    // If this open throws, opened stays false, and the callers go on as they do for a missing key.
    Attempt(report, [&] { opened = reg.OpenKey(QLatin1String(kSettingsKey), false); });
    return opened;
}

// Call after OpenSettingsKey, as the name is relative to the key opened there. Errors go to the
// caller.
void CreateSettingsKey(TRegistry& reg) {
    reg.CreateKey(QLatin1String(kSettingsKey));
    reg.OpenKey(QLatin1String(kSettingsKey), false);
}

}  // namespace

TSettings DefaultSettings() {
    TSettings s;
    for (const TSettingValue& v : SettingValues()) SetDefault(s, v);
    return s;
}

TSettings ReadSettings(const TSettingsReport& reportAll) {
    // One box at start is enough to say the settings are damaged: the first error is
    // reported, and every value that fails takes its default all the same.
    bool reported = false;
    const TSettingsReport report = [&](const Exception& e) {
        // std::exchange returns the old flag: false at the first error, which is reported, and
        // true from then on.
        if (!std::exchange(reported, true)) reportAll(e);
    };
    TSettings defaults = DefaultSettings();
    TRegistry reg;
    if (!OpenSettingsKey(reg, report)) {
        try {
            CreateSettingsKey(reg);
            for (const TSettingValue& v : SettingValues()) WriteValue(reg, defaults, v);
        } catch (const Exception& e) {
            report(e);
            return defaults;
        }
    }
    // Starting from the defaults is what gives a value that fails below its default.
    TSettings s = defaults;
    for (const TSettingValue& v : SettingValues()) {
        Attempt(report, [&] { ReadValue(reg, s, v); });
    }
    // Stores a first run's defaults.
    Attempt(report, [&] { reg.CloseKey(); });
    return s;
}

// The report serves only the opening; errors from creating the key, writing or closing it leave
// this function as exceptions.
void WriteSettings(const TSettings& settings, const TSettingsReport& report) {
    TRegistry reg;
    if (!OpenSettingsKey(reg, report)) CreateSettingsKey(reg);
    for (const TSettingValue& v : SettingValues()) WriteValue(reg, settings, v);
    reg.CloseKey();
}
