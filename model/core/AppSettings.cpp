#include "model/core/AppSettings.h"

#include <algorithm>
#include <new>
#include <utility>

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "model/core/ErrorReport.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"

CAppSettings* g_pSettings = nullptr;

namespace {

// How the readers of a value take it (see CAppSettings::IsOn).
enum class ReadAs : std::uint8_t { Text, OnOnlyWhenT, OffOnlyWhenF, LargeOnlyWhenL };

// Directory defaults lie under the data directory of the moment (Base::DataDirectory).
enum class Base : std::uint8_t { None, DataDirectory };

struct Row {
    AppSetting id;
    const char* name;
    Base base;
    const char* defaultValue;  // appended to the base
    ReadAs readAs;
};

// In index order; a test checks that every row sits at its index.
constexpr Row kRows[kAppSettingCount] = {
    {AppSetting::ChartDirectory, "ChartDirectory", Base::DataDirectory, "Charts/", ReadAs::Text},
    {AppSetting::LoadSaveDirectory, "LoadSaveDirectory", Base::DataDirectory, "", ReadAs::Text},
    {AppSetting::DatabaseDirectory, "DatabaseDirectory", Base::DataDirectory, "Database/", ReadAs::Text},
    {AppSetting::ThumbNailDirectory, "ThumbNailDirectory", Base::DataDirectory, "ThumbNail/", ReadAs::Text},
    {AppSetting::InputCommPorts, "InputCommPorts", Base::None, "", ReadAs::Text},
    {AppSetting::RepeaterCommPorts, "RepeaterCommPorts", Base::None, "", ReadAs::Text},
    {AppSetting::AutopilotCommPorts, "AutopilotCommPorts", Base::None, "", ReadAs::Text},
    {AppSetting::LogAllNMEAInput, "LogAllNMEAInput", Base::None, "F", ReadAs::OnOnlyWhenT},
    {AppSetting::LogAllNMEAOutput, "LogAllNMEAOutput", Base::None, "F", ReadAs::OnOnlyWhenT},
    {AppSetting::NoNMEAChecksumTesting, "NoNMEAChecksumTesting", Base::None, "F", ReadAs::OnOnlyWhenT},
    {AppSetting::StartupTipsEnabled, "StartupTipsEnabled", Base::None, "T", ReadAs::OffOnlyWhenF},
    {AppSetting::StartupTipsNextId, "StartupTipsNextId", Base::None, "", ReadAs::Text},
    {AppSetting::WindowPosition, "WindowPosition", Base::None, "", ReadAs::Text},
    {AppSetting::MainToolbarSize, "MainToolbarSize", Base::None, "S", ReadAs::LargeOnlyWhenL},
    {AppSetting::ChartToolbarSize, "ChartToolbarSize", Base::None, "S", ReadAs::LargeOnlyWhenL},
    {AppSetting::NavObjToolbarSize, "NavObjToolbarSize", Base::None, "S", ReadAs::LargeOnlyWhenL},
    {AppSetting::PropertySheetPosition, "PropertySheetPosition", Base::None, "", ReadAs::Text},
    {AppSetting::StandardUnits, "StandardUnits", Base::None, "NNN", ReadAs::Text},
    {AppSetting::DeletionConfirmation, "DeletionConfirmation", Base::None, "T", ReadAs::OffOnlyWhenF},
    {AppSetting::PromptForNameOfNewObject, "PromptForNameOfNewObject", Base::None, "T", ReadAs::OffOnlyWhenF},
    {AppSetting::StartDRIfNoGPS, "StartDRIfNoGPS", Base::None, "F", ReadAs::OffOnlyWhenF},
    {AppSetting::AutoSelectNextChart, "AutoSelectNextChart", Base::None, "T", ReadAs::OffOnlyWhenF},
    {AppSetting::PlaceHelmoraOnTopWhenAlarmTriggered, "PlaceHelmoraOnTopWhenAlarmTriggered", Base::None, "T",
     ReadAs::OnOnlyWhenT},
    {AppSetting::AutopilotStringsToSend, "AutopilotStringsToSend", Base::None, "", ReadAs::Text},
    {AppSetting::AutopilotTurnWithoutPrompting, "AutopilotTurnWithoutPrompting", Base::None, "F",
     ReadAs::OnOnlyWhenT},
    {AppSetting::AutopilotTalkerID, "AutopilotTalkerID", Base::None, "EC", ReadAs::Text},
    {AppSetting::AutopilotBearingType, "AutopilotBearingType", Base::None, "M", ReadAs::OnOnlyWhenT},
    {AppSetting::AutopilotSendWrongBearingOriginToDest, "AutopilotSendWrongBearingOriginToDest", Base::None, "F",
     ReadAs::OnOnlyWhenT},
    {AppSetting::DefaultColorInactiveRoute, "DefaultColorInactiveRoute", Base::None, "", ReadAs::Text},
    {AppSetting::DefaultColorActiveRoute, "DefaultColorActiveRoute", Base::None, "", ReadAs::Text},
    {AppSetting::DefaultColorRB, "DefaultColorRB", Base::None, "", ReadAs::Text},
    {AppSetting::DefaultColorBoundary, "DefaultColorBoundary", Base::None, "", ReadAs::Text},
    {AppSetting::DefaultColorTrack, "DefaultColorTrack", Base::None, "", ReadAs::Text},
    {AppSetting::DefaultMarkIconIndex, "DefaultMarkIconIndex", Base::None, "0", ReadAs::Text},
    {AppSetting::DefaultEventMarkIconIndex, "DefaultEventMarkIconIndex", Base::None, "2", ReadAs::Text},
    {AppSetting::JetEngineVersion, "JetEngineVersion", Base::None, "", ReadAs::Text},
    {AppSetting::OIDSequenceNumber, "OIDSequenceNumber", Base::None, "0", ReadAs::Text},
    {AppSetting::RunCount, "RunCount", Base::None, "0", ReadAs::Text},
    {AppSetting::NumberOfMenuItems, "NumberOfMenuItems", Base::None, "0", ReadAs::Text},
    {AppSetting::OpenChartListAllCharts, "OpenChartListAllCharts", Base::None, "T", ReadAs::OnOnlyWhenT},
    {AppSetting::AutoSaveTimeIntervalMinutes, "AutoSaveTimeIntervalMinutes", Base::None, "60", ReadAs::Text},
};

constexpr bool RowsInIndexOrder()
{
    for (int i = 0; i < kAppSettingCount; ++i)
        if (int(kRows[i].id) != i)
            return false;
    return true;
}
static_assert(RowsInIndexOrder(), "the settings table must list every value at its index");
static_assert(int(AppSetting::AutoSaveTimeIntervalMinutes) + 1 == kAppSettingCount);

const Row& RowOf(AppSetting id)
{
    return kRows[int(id)];
}

constexpr const char* kToolsGroup = "OtherTools";

// The one place where our UTF-8 byte strings meet the settings file. QSettings keeps any
// valid Unicode text exactly (it quotes ',', ';', '=' and blanks, escapes '\\' and a
// leading '@'), but would replace bytes that are not UTF-8; those are stored as bytes.
QVariant ToStored(const std::string& value)
{
    QString text = QString::fromUtf8(value.data(), qsizetype(value.size()));
    QByteArray back = text.toUtf8();
    if (back.size() == qsizetype(value.size()) && std::equal(value.begin(), value.end(), back.begin()))
        return text;
    return QByteArray(value.data(), qsizetype(value.size()));
}

// A value as the file holds it; false when it is absent or of no text form. A value
// written by hand with unquoted commas reads as a list, joined back with commas.
bool FromStored(const QVariant& stored, std::string& out)
{
    if (!stored.isValid())
        return false;
    QByteArray bytes;
    switch (stored.typeId()) {
    case QMetaType::QByteArray:
        bytes = stored.toByteArray();
        break;
    case QMetaType::QString:
        bytes = stored.toString().toUtf8();
        break;
    case QMetaType::QStringList:
        bytes = stored.toStringList().join(QLatin1Char(',')).toUtf8();
        break;
    default:
        if (!stored.canConvert<QString>())
            return false;
        bytes = stored.toString().toUtf8();
        break;
    }
    out.assign(bytes.constData(), std::size_t(bytes.size()));
    return true;
}

QString Key(const char* name)
{
    return QString::fromLatin1(name);
}

QString ToolKey(const char* field, int index)
{
    return QString::fromLatin1("%1/%2%3").arg(QLatin1String(kToolsGroup), QLatin1String(field)).arg(index);
}

} // namespace

CAppSettings::CAppSettings() : CAppSettings(pf::AppConfigDirectory() + "helmora.ini") {}

CAppSettings::CAppSettings(std::string iniPath) : iniPath_(std::move(iniPath))
{
    SetDefaults();
}

std::string_view CAppSettings::Name(AppSetting id)
{
    return RowOf(id).name;
}

std::string CAppSettings::DefaultValue(AppSetting id)
{
    const Row& row = RowOf(id);
    if (row.base == Base::DataDirectory)
        return pf::AppDataDirectory() + row.defaultValue;
    return row.defaultValue;
}

void CAppSettings::SetDefaults()
{
    std::array<std::string, kAppSettingCount> defaults;
    for (int i = 0; i < kAppSettingCount; ++i)
        defaults[std::size_t(i)] = DefaultValue(AppSetting(i));
    std::scoped_lock lock(mutex_);
    values_ = std::move(defaults);
    values_[std::size_t(AppSetting::NumberOfMenuItems)] = std::to_string(tools_.size());
}

std::string CAppSettings::Value(AppSetting id) const
{
    std::scoped_lock lock(mutex_);
    return values_[std::size_t(id)];
}

bool CAppSettings::IsOn(AppSetting id) const
{
    std::string v = Value(id);
    switch (RowOf(id).readAs) {
    case ReadAs::OnOnlyWhenT:
        return v == "T";
    case ReadAs::OffOnlyWhenF:
        return v != "F";
    case ReadAs::LargeOnlyWhenL:
        return v == "L";
    case ReadAs::Text:
        break;
    }
    return false;
}

void CAppSettings::SetValue(AppSetting id, std::string value)
{
    std::string old;
    {
        std::scoped_lock lock(mutex_);
        old = std::exchange(values_[std::size_t(id)], std::move(value));
    }
    // The old text is released here, outside the lock; readers hold their own copies.
}

int CAppSettings::ToolCount() const
{
    std::scoped_lock lock(mutex_);
    return int(tools_.size());
}

std::vector<OtherTool> CAppSettings::Tools() const
{
    std::scoped_lock lock(mutex_);
    return tools_;
}

OtherTool CAppSettings::Tool(int index) const
{
    std::scoped_lock lock(mutex_);
    if (index < 0 || std::size_t(index) >= tools_.size())
        return {};
    return tools_[std::size_t(index)];
}

void CAppSettings::SetTools(std::vector<OtherTool> tools)
{
    std::scoped_lock lock(mutex_);
    tools_ = std::move(tools);
    values_[std::size_t(AppSetting::NumberOfMenuItems)] = std::to_string(tools_.size());
}

void CAppSettings::SetTool(int index, OtherTool tool)
{
    std::scoped_lock lock(mutex_);
    if (index >= 0 && std::size_t(index) < tools_.size())
        tools_[std::size_t(index)] = std::move(tool);
}

bool CAppSettings::Load()
{
    std::scoped_lock saving(saveMutex_);
    QSettings file(QString::fromStdString(iniPath_), QSettings::IniFormat);
    if (file.status() == QSettings::AccessError)
        return false;

    std::array<std::string, kAppSettingCount> found;
    std::array<bool, kAppSettingCount> present{};
    for (int i = 0; i < kAppSettingCount; ++i)
        present[std::size_t(i)] = FromStored(file.value(Key(kRows[i].name)), found[std::size_t(i)]);

    // The entries the count announces, up to the first that is not in the file at all: a
    // damaged count cannot make a long loop or a list of empty entries.
    std::vector<OtherTool> tools;
    if (present[std::size_t(AppSetting::NumberOfMenuItems)]) {
        std::int32_t count = pf::AtoI(found[std::size_t(AppSetting::NumberOfMenuItems)]);
        for (int i = 0; i < count; ++i) {
            OtherTool tool;
            bool any = FromStored(file.value(ToolKey("MenuName", i)), tool.menuName);
            any = FromStored(file.value(ToolKey("Program", i)), tool.program) || any;
            any = FromStored(file.value(ToolKey("WorkingDirectory", i)), tool.workingDirectory) || any;
            if (!any)
                break;
            tools.push_back(std::move(tool));
        }
    }

    std::scoped_lock lock(mutex_);
    for (std::size_t i = 0; i < found.size(); ++i)
        if (present[i])
            values_[i] = std::move(found[i]);
    if (present[std::size_t(AppSetting::NumberOfMenuItems)])
        tools_ = std::move(tools);
    values_[std::size_t(AppSetting::NumberOfMenuItems)] = std::to_string(tools_.size());
    return file.status() == QSettings::NoError;
}

bool CAppSettings::Save() const
{
    std::array<std::string, kAppSettingCount> values;
    std::vector<OtherTool> tools;
    {
        std::scoped_lock lock(mutex_);
        values = values_;
        tools = tools_;
    }
    std::scoped_lock saving(saveMutex_);
    QSettings file(QString::fromStdString(iniPath_), QSettings::IniFormat);
    for (int i = 0; i < kAppSettingCount; ++i)
        file.setValue(Key(kRows[i].name), ToStored(values[std::size_t(i)]));
    file.remove(QLatin1String(kToolsGroup));
    for (std::size_t i = 0; i < tools.size(); ++i) {
        file.setValue(ToolKey("MenuName", int(i)), ToStored(tools[i].menuName));
        file.setValue(ToolKey("Program", int(i)), ToStored(tools[i].program));
        file.setValue(ToolKey("WorkingDirectory", int(i)), ToStored(tools[i].workingDirectory));
    }
    file.sync();
    return file.status() != QSettings::AccessError;
}

CAppSettings* CreateAppSettings()
{
    try {
        g_pSettings = new CAppSettings();
    } catch (const std::bad_alloc&) {
        ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, ""); // does not return
        return nullptr;
    }
    g_pSettings->Load();
    return g_pSettings;
}

void DeleteAppSettings()
{
    delete g_pSettings;
    g_pSettings = nullptr;
}
