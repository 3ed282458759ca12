#include "charts/manager/InstalledChartList.h"

#include <algorithm>
#include <utility>

#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"

namespace {

// The classes a chart database may hold. Naming them here also links their class
// records into every program that reads the database.
const pf::RuntimeClass* const kRecordClasses[] = {
    &CInstalledChart::ClassObject(),
    &CInstalledChartEmpty::ClassObject(),
    &CInstalledChartNOAARaster::ClassObject(),
    &CInstalledChartMaptech::ClassObject(),
};

bool IsRecordClass(const pf::RuntimeClass& cls)
{
    return std::find(std::begin(kRecordClasses), std::end(kRecordClasses), &cls) != std::end(kRecordClasses);
}

} // namespace

InstalledChartList::InstalledChartList() = default;
InstalledChartList::~InstalledChartList() = default;

CInstalledChart* InstalledChartList::Append(std::unique_ptr<CInstalledChart> record)
{
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

std::unique_ptr<CInstalledChart> InstalledChartList::Remove(const CInstalledChart* record)
{
    const auto it = std::find_if(m_records.begin(), m_records.end(),
                                 [record](const std::unique_ptr<CInstalledChart>& r) { return r.get() == record; });
    if (it == m_records.end())
        return nullptr;
    std::unique_ptr<CInstalledChart> taken = std::move(*it);
    m_records.erase(it);
    return taken;
}

bool InstalledChartList::Contains(const CInstalledChart* record) const
{
    return std::any_of(m_records.begin(), m_records.end(),
                       [record](const std::unique_ptr<CInstalledChart>& r) { return r.get() == record; });
}

void InstalledChartList::Clear() { m_records.clear(); }

void InstalledChartList::Serialize(pf::Archive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(std::uint32_t(m_records.size()));
        for (const auto& record : m_records)
            ar.WriteObject(record.get());
        return;
    }
    // Every record takes at least its two tag bytes.
    const std::uint32_t count = ar.ReadCount(2);
    std::vector<std::unique_ptr<CInstalledChart>> loaded;
    loaded.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = ar.Offset();
        std::unique_ptr<CInstalledChart> record = ar.ReadObject<CInstalledChart>();
        if (!record)
            throw pf::ArchiveError(pf::ArchiveError::Cause::Generic, at, "a null record in the chart list");
        if (!IsRecordClass(record->GetRuntimeClass()))
            throw pf::ArchiveError(pf::ArchiveError::Cause::BadClass, at, "not an installed-chart record");
        loaded.push_back(std::move(record));
    }
    for (auto& record : loaded)
        m_records.push_back(std::move(record));
}
