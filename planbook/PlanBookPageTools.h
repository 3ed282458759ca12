#pragma once
// What the PlanBook's pages share beyond their base: the controls' factory (the lists with
// Windows semantics, the edits as CCorvexEdit), objects by identity, the rows of a list of
// marks, and the start values' edits of the Routes and Marks pages (shown without
// disturbing typing, read with the checks and refusals both pages give). GUI thread only.
#include <cstdint>
#include <ctime>
#include <vector>

#include "model/core/LatLon.h"
#include "planbook/plan/PrintRenderer.h"
#include "platform/widgets/PropertySheet.h"

class CCorvexEdit;
class CNavMark;
class CNavObject;

namespace pf {
class ListBox;
} // namespace pf

namespace planbook {

// The pages' control factory.
pf::ControlFactory PageControlFactory();

// The live object behind a hint's pointer, or null (a pointer the manager does not own is
// never dereferenced).
CNavObject* HintedObject(void* object);
// The live object of an identity kept as a list item's data, or null.
CNavObject* LiveById(std::uint64_t id);
// The identity to keep as a list item's data (0 for none).
std::uint64_t IdOf(const CNavObject* object);
// The live mark a row of the list keeps by identity, or null (also for no list or row).
CNavMark* RowMarkOf(const pf::ListBox* list, int row);
// The list's rows as they stand, each with its mark's position while the mark lives.
std::vector<PrintRow> PrintRowsOf(const pf::ListBox* list);

// Writes the edit only when its text differs, and never while the user types in it.
void ShowIfDifferent(CCorvexEdit* edit, const std::string& text);
// The planned speed (km/h) in the display unit, and the start position.
void ShowStartValues(CCorvexEdit* sog, CCorvexEdit* latitude, CCorvexEdit* longitude, double plannedSogKmh,
                     const LatLon& position);
void ShowStartTime(CCorvexEdit* time, CCorvexEdit* date, std::time_t startTime);

// The SOG edit into the planned speed; refused: the edit shows the speed still in force
// and "Invalid Speed" is shown, false.
bool ReadSogEdit(CCorvexEdit& edit, double& plannedSogKmh);
// The latitude (or longitude) edit into the position; refused: "Invalid Lat/Lon" asks
// whether to type again (OK, the focus goes back) or to take the stored value (Cancel).
bool ReadStartCoordinate(CCorvexEdit& edit, LatLon& position, bool latitude);
// The start time or date edit into the start; refused: the stored value shown again and
// the format's message shown, false.
bool ReadStartTimeEdit(CCorvexEdit& edit, std::time_t& startTime);
bool ReadStartDateEdit(CCorvexEdit& edit, std::time_t& startTime);

} // namespace planbook
