#pragma once
// The owning list of installed-chart records, in list order (the database's order, then
// records appended by installs), and its archived form: the object count, then each
// record as an object pointer, head to tail. The chart manager keeps its records here.
//
// GUI thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "charts/manager/InstalledChart.h"

class CInstalledChartNOAARaster;

namespace pf {
class Archive;
}

class InstalledChartList {
public:
    InstalledChartList();
    ~InstalledChartList();
    InstalledChartList(const InstalledChartList&) = delete;
    InstalledChartList& operator=(const InstalledChartList&) = delete;

    // Takes the record at the tail; returns it.
    CInstalledChart* Append(std::unique_ptr<CInstalledChart> record);
    // Takes this very record (compared by identity) out of the list and hands it back;
    // null when the list does not hold it.
    std::unique_ptr<CInstalledChart> Remove(const CInstalledChart* record);
    bool Contains(const CInstalledChart* record) const;
    void Clear();

    // The first NOAA record, in list order, whose chart file has the name `fileName` (the
    // name itself, in any case), or null. Every install of a library asks it, so it goes by
    // an index of the names the records had when they joined the list, checked against
    // the path each has now.
    CInstalledChartNOAARaster* FindNOAAFileName(std::string_view fileName) const;

    std::size_t Count() const { return m_records.size(); }
    bool IsEmpty() const { return m_records.empty(); }
    CInstalledChart* At(std::size_t i) const { return m_records.at(i).get(); }

    // Head-to-tail iteration over the records (not owned by the caller).
    class Iterator {
    public:
        explicit Iterator(std::vector<std::unique_ptr<CInstalledChart>>::const_iterator it) : m_it(it) {}
        CInstalledChart* operator*() const { return m_it->get(); }
        Iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        friend bool operator==(const Iterator&, const Iterator&) = default;

    private:
        std::vector<std::unique_ptr<CInstalledChart>>::const_iterator m_it;
    };
    Iterator begin() const { return Iterator(m_records.begin()); }
    Iterator end() const { return Iterator(m_records.end()); }

    // Storing writes the count and every record. Loading appends the records read, in
    // file order; only the four record classes are accepted, each record must be a new
    // object (a null pointer or a second reference to a record is a corrupt file), and any
    // fault is a pf::ArchiveError, which leaves the list as it was before.
    void Serialize(pf::Archive& ar);

private:
    void Index(CInstalledChart* record);
    void Unindex(const CInstalledChart* record);

    std::vector<std::unique_ptr<CInstalledChart>> m_records;
    // The NOAA records by their chart file's name in lower case, each with its place in
    // the order records joined the list (which removals keep).
    struct Indexed {
        std::uint64_t order;
        CInstalledChartNOAARaster* record;
    };
    std::unordered_multimap<std::string, Indexed> m_noaaByName;
    std::uint64_t m_joined = 0;
};
