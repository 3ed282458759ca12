/*
 * Keeps the one global navigation model that the fuzz targets share and runs a database file
 * through load, check, draw and save. FreshModel replaces the manager and registers the same chart
 * view again. The every-kind file and its identities are made on first use and then kept, and
 * making them replaces the current model.
 */
#include "tests/fuzz/FuzzNavModel.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <QImage>

#include "model/core/UpdateHints.h"
#include "model/navdb/NavDatabase.h"
#include "model/objects/NavObjectManager.h"
#include "platform/gui/Dc.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/model/navdb/NavDatabaseTestSupport.h"
#include "tests/model/support/NavTestSupport.h"

// Q_INIT_RESOURCE declares a function of the global namespace.
static void InitSymbols()
{
    Q_INIT_RESOURCE(symbols);
}

namespace helmora::fuzz {
namespace {

navtest::TestChartView& Chart()
{
    static navtest::TestChartView chart;
    return chart;
}

int g_view = -1;

} // namespace

// The view number belongs to the new manager, so read ModelView again after each call. The boat
// pointer is cleared first so that it cannot outlast the old model.
void FreshModel()
{
    static bool symbols = false;
    if (!symbols) {
        InitSymbols();
        symbols = true;
    }
    g_pBoat = nullptr;
    DeleteNavObjectManager();
    ResetUpdateHintQueue();
    CreateNavObjectManager();
    g_view = g_pNavObjects->RegisterView(&Chart());
}

int ModelView()
{
    return g_view;
}

const std::filesystem::path& EveryKindDatabase()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path p = WorkDir() / "everykind.mdb";
        FreshModel();
        CNavDatabase db(p.string());
        db.Load(*g_pNavObjects);
        navdbtest::EveryKind k = navdbtest::BuildEveryKind(Chart());
        navdbtest::StopVoyage(k);
        if (!db.Save(*g_pNavObjects)) {
            std::fprintf(stderr, "the every-kind model did not save: %s\n", db.LastSaveError().c_str());
            std::abort();
        }
        return p;
    }();
    return path;
}

const std::vector<std::uint32_t>& EveryKindIdentities()
{
    static const std::vector<std::uint32_t> ids = [] {
        // The file must exist before the model is emptied: its first making leaves the built
        // objects in the manager, and loading would then not start from an empty one.
        EveryKindDatabase();
        FreshModel();
        CNavDatabase db(EveryKindDatabase().string());
        db.Load(*g_pNavObjects);
        std::vector<std::uint32_t> out;
        for (const CNavObject* o : g_pNavObjects->Objects())
            out.push_back(o->Id());
        FreshModel();
        return out;
    }();
    return ids;
}

void LoadDrawAndSave(const std::filesystem::path& path)
{
    FreshModel();
    {
        // The inner block ends the database object before the last FreshModel deletes the manager
        // it worked on.
        CNavDatabase db(path.string(), NavDatabaseOptions{100});
        // Any other result means the file was not loaded, which is an acceptable end for a damaged
        // one.
        if (db.Load(*g_pNavObjects) == NavDbLoad::Loaded) {
            if (navdbtest::DumpModel(*g_pNavObjects).find("BAD") != std::string::npos) {
                std::fprintf(stderr, "a loaded reference does not point at its object\n");
                std::abort();
            }
            g_pNavObjects->UpdateAllForView(g_view);
            QImage image(160, 120, QImage::Format_RGB32);
            image.fill(Qt::white);
            pf::Dc dc(image);
            g_pNavObjects->DrawAll(g_view, dc, {0, 0, 160, 120});
            // The result is ignored because damaged data may fail to save; only a crash or an
            // abort counts here.
            db.Save(*g_pNavObjects);
        }
    }
    // The model ends as the program's does: every object deleted.
    FreshModel();
}

} // namespace helmora::fuzz
