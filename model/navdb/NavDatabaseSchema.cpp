/*
 * Defines the database's tables as SQL text and judges by that text whether an opened file holds
 * exactly them. CreateSchema runs the statements and then stamps the application id and version;
 * InspectFile reads the stamps back and compares the file's schema rows with those of a fresh
 * in-memory database that CreateSchema has filled. The statement list is thus both recipe and
 * reference: a change to it alters what is created and what is accepted.
 */
#include "model/navdb/NavDatabaseSchema.h"

#include <string>
#include <tuple>
#include <vector>

#include <sqlite3.h>

#include "model/navdb/NavDatabaseSql.h"

namespace navdb {

namespace {

// Every reference is checked at the commit, so rows may be written in any order.
#define NAVDB_REF(table) "REFERENCES " table "(id) DEFERRABLE INITIALLY DEFERRED"

// SQLite keeps each statement's text in sqlite_schema and InspectFile compares it, so even a
// changed space inside a column list makes files written earlier Foreign. REAL columns carry no
// NOT NULL because a NaN is stored as NULL. Ids end at 4294967295, the largest std::uint32_t, and
// start at 1 because 0 means no object; an optional reference such as boat or line is then NULL,
// which a foreign key lets pass. Tables keyed by owner and seq are WITHOUT ROWID, so their rows
// lie in that order.
constexpr const char* kSchema[] = {
    "CREATE TABLE object ("
    " id INTEGER PRIMARY KEY CHECK (id BETWEEN 1 AND 4294967295),"
    " seq INTEGER NOT NULL UNIQUE,"
    " class TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " prev_name TEXT NOT NULL,"
    " description TEXT NOT NULL,"
    " visible INTEGER NOT NULL,"
    " lock_state INTEGER NOT NULL,"
    " color INTEGER NOT NULL,"
    " created REAL"
    ") STRICT",

    "CREATE TABLE positioned ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("object") ","
    " latitude REAL, longitude REAL, prev_latitude REAL, prev_longitude REAL,"
    " name_dx INTEGER NOT NULL, name_dy INTEGER NOT NULL,"
    " desc_dx INTEGER NOT NULL, desc_dy INTEGER NOT NULL,"
    " label_flags INTEGER NOT NULL,"
    " arrived INTEGER NOT NULL,"
    " arrival_radius_km REAL,"
    " symbol INTEGER NOT NULL"
    ") STRICT",

    "CREATE TABLE mark ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("positioned") ","
    " route_point_number INTEGER NOT NULL,"
    " user_named INTEGER NOT NULL,"
    " keep INTEGER NOT NULL,"
    " leg_speed_kmh REAL"
    ") STRICT",

    "CREATE TABLE collection ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("object") ","
    " pen_width INTEGER NOT NULL,"
    " show_leg_labels INTEGER NOT NULL,"
    " total_length_km REAL"
    ") STRICT",

    // The routes that hold a mark, in the mark's order.
    "CREATE TABLE mark_owner ("
    " mark INTEGER NOT NULL " NAVDB_REF("mark") ","
    " seq INTEGER NOT NULL,"
    " owner INTEGER NOT NULL " NAVDB_REF("collection") ","
    " PRIMARY KEY (mark, seq)"
    ") STRICT, WITHOUT ROWID",

    "CREATE TABLE circle ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("positioned") ","
    " radius_km REAL,"
    " alarm_outside INTEGER NOT NULL,"
    " pen_width INTEGER NOT NULL"
    ") STRICT",

    "CREATE TABLE boundary_mark ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("positioned") ","
    " boundary INTEGER " NAVDB_REF("collection") ""
    ") STRICT",

    "CREATE TABLE range_bearing_mark ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("positioned") ","
    " line INTEGER " NAVDB_REF("collection") ""
    ") STRICT",

    // The places of a collection, in order, each with the leg that ends there; a mark
    // may stand in several collections and in several places of one.
    "CREATE TABLE member ("
    " collection INTEGER NOT NULL " NAVDB_REF("collection") ","
    " seq INTEGER NOT NULL,"
    " mark INTEGER NOT NULL " NAVDB_REF("positioned") ","
    " leg_distance_km REAL,"
    " leg_bearing_deg REAL,"
    " PRIMARY KEY (collection, seq)"
    ") STRICT, WITHOUT ROWID",
    "CREATE INDEX member_mark ON member (mark)",

    "CREATE TABLE route ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("collection") ","
    " active_color INTEGER NOT NULL,"
    " inactive_color INTEGER NOT NULL"
    ") STRICT",

    "CREATE TABLE track ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("object") ","
    " pen_width INTEGER NOT NULL,"
    " length_km REAL,"
    " boat INTEGER " NAVDB_REF("object") ","
    " by_course INTEGER NOT NULL, by_time INTEGER NOT NULL, by_distance INTEGER NOT NULL,"
    " course_change_deg REAL,"
    " interval_s INTEGER NOT NULL,"
    " distance_km REAL,"
    " last_course_deg REAL,"
    " last_time INTEGER NOT NULL,"
    " last_latitude REAL, last_longitude REAL,"
    " drop_old INTEGER NOT NULL,"
    " age_minutes INTEGER NOT NULL"
    ") STRICT",

    // The boat: its settings; its alarms, data items, devices and anchored lines below.
    "CREATE TABLE vessel ("
    " id INTEGER PRIMARY KEY " NAVDB_REF("positioned") ","
    " show_active_line INTEGER NOT NULL,"
    " true_bearings INTEGER NOT NULL,"
    " min_depth_m REAL, arrival_radius_km REAL, max_xte_km REAL,"
    " last_log_time INTEGER NOT NULL,"
    " accept_device_variation INTEGER NOT NULL,"
    " predictor_time_ms INTEGER NOT NULL,"
    " log_path TEXT NOT NULL,"
    " autopilot_interval_ms INTEGER NOT NULL,"
    " log_interval_s INTEGER NOT NULL,"
    " dr_period_ms INTEGER NOT NULL"
    ") STRICT",

    "CREATE TABLE vessel_alarm ("
    " vessel INTEGER NOT NULL " NAVDB_REF("vessel") ","
    " alarm INTEGER NOT NULL,"
    " is_on INTEGER NOT NULL,"
    " sound INTEGER NOT NULL,"
    " PRIMARY KEY (vessel, alarm)"
    ") STRICT, WITHOUT ROWID",

    "CREATE TABLE vessel_item ("
    " vessel INTEGER NOT NULL " NAVDB_REF("vessel") ","
    " item INTEGER NOT NULL,"
    " value REAL, prev_value REAL,"
    " state INTEGER NOT NULL,"
    " PRIMARY KEY (vessel, item)"
    ") STRICT, WITHOUT ROWID",

    // The input devices in their order of precedence.
    "CREATE TABLE device ("
    " vessel INTEGER NOT NULL " NAVDB_REF("vessel") ","
    " seq INTEGER NOT NULL,"
    " talker TEXT NOT NULL,"
    " port INTEGER NOT NULL,"
    " timeout_s INTEGER NOT NULL,"
    " last_heard INTEGER NOT NULL,"
    " PRIMARY KEY (vessel, seq)"
    ") STRICT, WITHOUT ROWID",

    // When each kind of data was last taken from a device.
    "CREATE TABLE device_heard ("
    " vessel INTEGER NOT NULL,"
    " seq INTEGER NOT NULL,"
    " kind INTEGER NOT NULL,"
    " last_heard INTEGER NOT NULL,"
    " PRIMARY KEY (vessel, seq, kind),"
    " FOREIGN KEY (vessel, seq) REFERENCES device (vessel, seq) DEFERRABLE INITIALLY DEFERRED"
    ") STRICT, WITHOUT ROWID",

    "CREATE TABLE anchored_line ("
    " vessel INTEGER NOT NULL " NAVDB_REF("vessel") ","
    " seq INTEGER NOT NULL,"
    " line INTEGER NOT NULL " NAVDB_REF("collection") ","
    " PRIMARY KEY (vessel, seq)"
    ") STRICT, WITHOUT ROWID",

    "CREATE TABLE track_point ("
    " track INTEGER NOT NULL " NAVDB_REF("track") ","
    " seq INTEGER NOT NULL,"
    " latitude REAL, longitude REAL,"
    " time REAL,"
    " stamp_ns INTEGER NOT NULL,"
    " PRIMARY KEY (track, seq)"
    ") STRICT, WITHOUT ROWID",
};

// What sqlite_schema says of a table or index: its type, names and SQL.
using SchemaRow = std::tuple<std::string, std::string, std::string, std::string>;

std::vector<SchemaRow> SchemaRows(SqlConnection& db)
{
    std::vector<SchemaRow> rows;
    // The index SQLite makes itself for the UNIQUE seq of object has NULL as its SQL, which Text
    // would reject as corrupt; coalesce gives an empty text instead. Sorting makes the result
    // independent of the order in which the tables were made, and root pages are left out because
    // they may differ between files with equal tables.
    SqlStatement s(db, "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_schema ORDER BY type, name");
    while (s.Step())
        rows.emplace_back(s.Text(0), s.Text(1), s.Text(2), s.Text(3));
    return rows;
}

// The schema rows a file of this version holds, made once in memory.
const std::vector<SchemaRow>& ExpectedSchemaRows()
{
    // A local static is initialised once even when several threads call, and tried again at the
    // next call if the lambda throws. The rows are copied strings, so they outlive the in-memory
    // database, which closes when the lambda returns.
    static const std::vector<SchemaRow> rows = [] {
        SqlConnection mem;
        mem.Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        CreateSchema(mem);
        return SchemaRows(mem);
    }();
    return rows;
}

} // namespace

// The order of the tests matters: a file without tables must be recognised before its missing
// application id makes it Foreign, and a later version before its differing tables do. With
// kSchemaVersion 1, our id with version 2 gives Newer, with version 0 Foreign, and with version 1
// the tables decide.
FileKind InspectFile(SqlConnection& db)
{
    const std::int64_t applicationId = db.QueryInt("PRAGMA application_id");
    const std::int64_t version = db.QueryInt("PRAGMA user_version");
    const std::int64_t objects = db.QueryInt("SELECT count(*) FROM sqlite_schema");
    if (applicationId == 0 && version == 0 && objects == 0)
        return FileKind::Empty;
    if (applicationId != kApplicationId || version < 1)
        return FileKind::Foreign;
    if (version > kSchemaVersion)
        return FileKind::Newer;
    // Once kSchemaVersion is raised above 1, files of an older version end here as Foreign unless
    // a case for them is added. The version is compared first, so the in-memory database is built
    // only when tables need comparing. One extra table or index is enough to make the rows
    // unequal.
    if (version != kSchemaVersion || SchemaRows(db) != ExpectedSchemaRows())
        return FileKind::Foreign;
    return FileKind::Current;
}

// The statements have no IF NOT EXISTS, so Exec throws when a table is already there; the file
// must be Empty.
void CreateSchema(SqlConnection& db)
{
    for (const char* statement : kSchema)
        db.Exec(statement);
    db.Exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    db.Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
}

} // namespace navdb
