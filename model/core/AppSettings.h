#pragma once
// The table of the user's preferences and of the values the program keeps itself (run
// count, identity counter, window positions, ...): 41 named text values with defaults,
// and the Other Tools list. Persisted in an INI file under the value names.
//
// Threads: values are read on worker threads (the alarm thread, the arrival watch) while
// the user-interface thread replaces them, so every access copies under one mutex; a
// reader sees the old text or the new one, never a released one.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The values, in the order of their indices. Booleans hold "T" or "F", numbers decimal
// text, port sets 32 "T"/"F" letters for COM1 to COM32, colours a decimal COLORREF
// (empty: the built-in colour), window positions "show,left,top,right,bottom".
enum class AppSetting : int {
    ChartDirectory,                          // directories end in '/'
    LoadSaveDirectory,
    DatabaseDirectory,
    ThumbNailDirectory,
    InputCommPorts,
    RepeaterCommPorts,
    AutopilotCommPorts,
    LogAllNMEAInput,
    LogAllNMEAOutput,
    NoNMEAChecksumTesting,
    StartupTipsEnabled,
    StartupTipsNextId,
    WindowPosition,
    MainToolbarSize,                         // "L" large, else small
    ChartToolbarSize,
    NavObjToolbarSize,
    PropertySheetPosition,
    StandardUnits,
    DeletionConfirmation,
    PromptForNameOfNewObject,
    StartDRIfNoGPS,
    AutoSelectNextChart,
    PlaceHelmoraOnTopWhenAlarmTriggered,
    AutopilotStringsToSend,                  // "0x%x" bit mask
    AutopilotTurnWithoutPrompting,
    AutopilotTalkerID,
    AutopilotBearingType,                    // "T" true, else magnetic
    AutopilotSendWrongBearingOriginToDest,
    DefaultColorInactiveRoute,
    DefaultColorActiveRoute,
    DefaultColorRB,
    DefaultColorBoundary,
    DefaultColorTrack,
    DefaultMarkIconIndex,
    DefaultEventMarkIconIndex,
    JetEngineVersion,
    OIDSequenceNumber,
    RunCount,
    NumberOfMenuItems,                       // count of the Other Tools list as persisted
    OpenChartListAllCharts,
    AutoSaveTimeIntervalMinutes,
};

inline constexpr int kAppSettingCount = 41;

// One external program of the Tools menu (entry i is menu command 1853 + i).
struct OtherTool {
    std::string menuName;
    std::string program;           // started as a new process, without a shell
    std::string workingDirectory;

    friend bool operator==(const OtherTool&, const OtherTool&) = default;
};

class CAppSettings {
public:
    // The platform version word. Linux has one family: below 0xC0000000, the forms without
    // the old shell's allowances (frame sizing, the directory chooser).
    static constexpr std::uint32_t kLinuxOsVersion = 0;

    // The defaults, persisted in $XDG_CONFIG_HOME/helmora/helmora.ini (as the environment
    // says at construction). Nothing is read until Load.
    CAppSettings();
    // The defaults, persisted in the given INI file.
    explicit CAppSettings(std::string iniPath);

    CAppSettings(const CAppSettings&) = delete;
    CAppSettings& operator=(const CAppSettings&) = delete;

    // The value name (the key under which the value persists) and its reader's rule.
    static std::string_view Name(AppSetting id);
    // The default; the directory defaults lie under $XDG_DATA_HOME/helmora/ at the time of
    // the call.
    static std::string DefaultValue(AppSetting id);

    // Every value back to its default; the Other Tools list stays.
    void SetDefaults();

    // Any thread.
    std::string Value(AppSetting id) const;
    // A switch as its readers take it: the values read as "T = on" are on only for "T",
    // those read as "F = off" are on for anything but "F"; the toolbar sizes are on
    // (large) only for "L", AutopilotBearingType (true bearings) only for "T". False for
    // values that are not switches.
    bool IsOn(AppSetting id) const;

    // The user-interface thread; no value is checked. Call Save afterwards.
    void SetValue(AppSetting id, std::string value);

    // The Other Tools list; SetTools also sets NumberOfMenuItems.
    int ToolCount() const;
    std::vector<OtherTool> Tools() const;
    OtherTool Tool(int index) const;                 // an empty entry when out of range
    void SetTools(std::vector<OtherTool> tools);
    void SetTool(int index, OtherTool tool);         // ignored when out of range

    // Reads the file: every value found replaces the one in memory (text verbatim), every
    // value missing keeps its current text. A missing, unreadable or damaged file leaves
    // the defaults; never throws. Returns false when the file existed but could not be read
    // cleanly.
    bool Load();

    // Writes every value and the Other Tools list to the file (replaced atomically, synced
    // to disk); keys of the file that are not ours are kept. Returns false on a write
    // failure; the values in memory never change.
    bool Save() const;

    const std::string& IniPath() const { return iniPath_; }

    const std::uint32_t m_osVersion = kLinuxOsVersion;

private:
    const std::string iniPath_;
    mutable std::mutex mutex_;          // guards values_ and tools_
    mutable std::mutex saveMutex_;      // one writer of the file at a time
    std::array<std::string, kAppSettingCount> values_;
    std::vector<OtherTool> tools_;
};

// The one settings object of the program, created first and deleted last.
extern CAppSettings* g_pSettings;

// Creates g_pSettings and loads the settings file.
CAppSettings* CreateAppSettings();
void DeleteAppSettings();
