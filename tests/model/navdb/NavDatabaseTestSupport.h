#pragma once
// What the tests of the navigation database share: a model with every kind of object,
// a text dump of every stored field read from the live objects (the oracle the round
// trips compare, written apart from the database's own snapshot), and the fault seam, an
// SQLite VFS over the default one that counts the writes of a save and kills the process
// (or fails the write) after the Nth.
#include <cstdint>
#include <filesystem>
#include <string>

#include "model/vessel/NavBoat.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "tests/model/support/NavStandIns.h"

class CNavObjectManager;

namespace navdbtest {

// The objects of the model that the tests look at again.
struct EveryKind {
    CNavBoat* boat = nullptr;
    CNavRoute* active = nullptr;  // the boat follows it, from its second mark
    CNavRoute* loop = nullptr;    // its first mark stands at its end too
    CNavMark* shared = nullptr;   // in both routes
    CNavMark* kept = nullptr;     // permanent, alone, named by the user
    CNavTrack* live = nullptr;    // being recorded
    CNavTrack* finished = nullptr;
    CNavMOB* mob = nullptr;
    CNavDataMarkAnnotation* note = nullptr;
    CNavBoundaryCircle* circle = nullptr;
    CNavBoundary* boundary = nullptr;
    CNavRangeBearing* line = nullptr;     // two range/bearing marks
    CNavRangeBearing* anchored = nullptr; // the boat and a range/bearing mark
};

// Builds the model in the fixture's manager: the boat (g_pBoat) with its settings, data
// items and a device list, two routes sharing a mark, a loop, a kept mark, an annotation,
// a man-overboard mark, a circle of its own colour, a boundary, a range/bearing line and
// one anchored on the boat, a live and a finished track; the first route active. Texts
// carry UTF-8 and line breaks.
EveryKind BuildEveryKind(navtest::TestChartView& chart);
// The model as a restart finds it: the links of the running voyage gone (the route and
// its mark deactivated, the track no longer recorded) and no data item current (a
// device's not shown at all); every object and every value stays as it was.
void StopVoyage(EveryKind& k);
// The same change of a loaded every-kind model each time, with the same new identities:
// the loop deleted, points added to the live track, the kept mark renamed, an
// annotation added.
void ChangeTheModel();

// A fresh program's manager, nothing loaded yet: the boat link cleared, the manager made
// again with the chart view registered; the view's index.
int RestartManager(navtest::TestChartView& chart);

// Everything the navigation database keeps, one line per field, numbers exact, in
// creation order, with the typed lists; references as identities, each marked BAD when
// its pointer is not the object of its identity. The links of a running voyage are left
// out (DumpActivation).
std::string DumpModel(const CNavObjectManager& manager);
// The active mark and route, links to the boat, live flags, the blink, the boat's switches
// and the gates of its workers.
std::string DumpActivation(const CNavObjectManager& manager);
// What DumpActivation gives for a model with nothing running.
inline constexpr const char* kBoatAtRest =
    "boat: mark -, route -, track -, simulating 0, logging 0, fixes taken, gates: dead reckoning shut, log shut, "
    "track shut, arrival shut\n";

// The fault seam. Install makes a counting VFS the default for connections opened
// afterwards; Arm starts counting from 0: xWrite, xTruncate and xDelete each count once,
// after they were done. With Kill the process dies by SIGKILL right after write n;
// with Fail write n is not done and returns SQLITE_FULL. Arm(0) only counts.
enum class Fault { Kill, Fail };
void InstallFaultVfs();
void UninstallFaultVfs();
void ArmFault(int n, Fault fault = Fault::Kill);
int WritesCounted();

// Whole files, for "nothing changed" checks.
std::string ReadBytes(const std::filesystem::path& p);
void WriteBytes(const std::filesystem::path& p, const std::string& bytes);
// Runs SQL on a file with a plain connection (foreign keys off, as another tool would).
void RunSql(const std::filesystem::path& db, const std::string& sql);

} // namespace navdbtest
