#pragma once

#include <QString>
#include <functional>
#include <variant>
#include <vector>

#include "platform/Color.h"
#include "platform/Exception.h"
#include "platform/Font.h"

// The editor's settings as stored in the registry key Software\Quillet: fourteen values.
struct TSettings {
    int Window_Top = 0;
    int Window_Left = 0;
    int Window_Width = 0;
    int Window_Height = 0;
    TColor BackColor = 0;
    QString Font;  // the editor's face name; empty leaves the editor's face as it is
    int FontSize = 0;
    TColor FontColor = 0;
    bool ToolBar = false;
    bool StatusBar = false;
    bool IconToggle = false;
    bool DefaultEditor = false;
    bool Snap = false;
    bool WordWrap = false;

    bool operator==(const TSettings&) const = default;
};

// One stored value: its name, its field, and its first-run default. The kind of the field
// decides how it is stored: an integer as REG_DWORD, a flag as REG_DWORD 0 or 1, text as
// REG_SZ.
struct TSettingValue {
    const char* Name;
    std::variant<int TSettings::*, bool TSettings::*, QString TSettings::*> Field;
    std::variant<int, bool, QString> Default;
};

// The fourteen values in the order they are written at first run, read at load and written
// at close.
const std::vector<TSettingValue>& SettingValues();

// The first-run defaults.
TSettings DefaultSettings();

// The key, relative to Software.
inline const char* const kSettingsKey = "Quillet";

// Called with each error that a load or save gets over; it shows the error to the user.
using TSettingsReport = std::function<void(const Exception&)>;

// Reads the settings. A missing key is a first run: the key is created and the defaults
// written, then read back. A value that cannot be read keeps its default, and the rest are
// read all the same. A first run that cannot create the key or write its values gives the
// defaults. Only the first error of a load is reported.
TSettings ReadSettings(const TSettingsReport& report);

// Writes all fourteen values in order, creating the key if it has gone. A value that cannot be
// written raises its error, and the values after it are not written. Trouble opening the key
// is reported and the writing goes on.
void WriteSettings(const TSettings& settings, const TSettingsReport& report);
