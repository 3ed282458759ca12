/*
 * Owns the chart records in order and keeps beside them an index from lower-case file name to NOAA
 * record, so a name is found without walking the list. Append, Remove and Clear change both
 * together, because the index holds bare pointers that must not outlive their records. Loading
 * goes through Append as well, which puts the records read into the index.
 */
#include "charts/manager/InstalledChartList.h"

#include <algorithm>
#include <string>
#include <string_view>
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

// The name of a record's chart file as the index keeps it: what follows the path's last
// '/', in lower case.
std::string IndexName(std::string_view path)
{
    // For example "charts/ABC_1.EAP" becomes "abc_1.eap"; a name without a slash is kept whole.
    // Only A to Z are folded, so the result does not depend on the locale.
    const std::size_t slash = path.rfind('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return name;
}

// Compares the exact class, not its ancestry: a new record class must be added to the table, even
// when it derives from one listed there, or loading rejects it.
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
    Index(m_records.back().get());
    return m_records.back().get();
}

// The key is taken from the path as it is now, so the path must be set before the record is
// appended. The order number rises for every record, NOAA or not, and removals do not lower it, so
// a later record has the higher number.
void InstalledChartList::Index(CInstalledChart* record)
{
    if (record && record->IsKindOf<CInstalledChartNOAARaster>()) {
        auto* noaa = static_cast<CInstalledChartNOAARaster*>(record);
        m_noaaByName.emplace(IndexName(noaa->m_chartPath), Indexed{m_joined, noaa});
    }
    ++m_joined;
}

// Reads the record's path, so the record must still be alive. The name lookup comes first, and the
// walk over the whole index is needed only when the path no longer leads to the entry.
void InstalledChartList::Unindex(const CInstalledChart* record)
{
    if (!record || !record->IsKindOf<CInstalledChartNOAARaster>())
        return;
    const auto* noaa = static_cast<const CInstalledChartNOAARaster*>(record);
    const auto [begin, end] = m_noaaByName.equal_range(IndexName(noaa->m_chartPath));
    for (auto it = begin; it != end; ++it)
        if (it->second.record == record) {
            m_noaaByName.erase(it);
            return;
        }
    // Its path has changed since it joined the list.
    for (auto it = m_noaaByName.begin(); it != m_noaaByName.end(); ++it)
        if (it->second.record == record) {
            m_noaaByName.erase(it);
            return;
        }
}

// Accepts a bare name or a path, in any case. Among records of the same name the one appended
// first wins: with orders 7 and 3 the result is 3, in whatever sequence the index yields them.
// Null when none matches.
CInstalledChartNOAARaster* InstalledChartList::FindNOAAFileName(std::string_view fileName) const
{
    CInstalledChartNOAARaster* first = nullptr;
    std::uint64_t firstOrder = 0;
    const auto [begin, end] = m_noaaByName.equal_range(IndexName(fileName));
    for (auto it = begin; it != end; ++it) {
        const Indexed& entry = it->second;
        if (IndexName(entry.record->m_chartPath) != it->first)
            continue;  // its path has changed since it joined the list
        if (!first || entry.order < firstOrder) {
            first = entry.record;
            firstOrder = entry.order;
        }
    }
    return first;
}

std::unique_ptr<CInstalledChart> InstalledChartList::Remove(const CInstalledChart* record)
{
    const auto it = std::find_if(m_records.begin(), m_records.end(),
                                 [record](const std::unique_ptr<CInstalledChart>& r) { return r.get() == record; });
    if (it == m_records.end())
        return nullptr;
    // Taken out before the erase, which would otherwise delete the record while Unindex still
    // needs it. Ownership passes to the caller, so dropping the result deletes the record.
    std::unique_ptr<CInstalledChart> taken = std::move(*it);
    m_records.erase(it);
    Unindex(taken.get());
    return taken;
}

bool InstalledChartList::Contains(const CInstalledChart* record) const
{
    return std::any_of(m_records.begin(), m_records.end(),
                       [record](const std::unique_ptr<CInstalledChart>& r) { return r.get() == record; });
}

void InstalledChartList::Clear()
{
    // The index goes first, so that no entry points at a deleted record.
    m_noaaByName.clear();
    m_records.clear();
}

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
    // Records are collected here first, so an error part way through leaves the list as it was.
    // Those loaded are added behind any already present, not put in their place.
    std::vector<std::unique_ptr<CInstalledChart>> loaded;
    loaded.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Noted before the read, so that an error names the place where the bad record starts.
        const std::uint64_t at = ar.Offset();
        std::unique_ptr<CInstalledChart> record = ar.ReadObject<CInstalledChart>();
        if (!record)
            throw pf::ArchiveError(pf::ArchiveError::Cause::Generic, at, "a null record in the chart list");
        if (!IsRecordClass(record->GetRuntimeClass()))
            throw pf::ArchiveError(pf::ArchiveError::Cause::BadClass, at, "not an installed-chart record");
        loaded.push_back(std::move(record));
    }
    for (auto& record : loaded)
        Append(std::move(record));
}
