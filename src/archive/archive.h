// The telemetry archive: every housekeeping record any source delivered,
// kept for years. One beacon (a set of 47 values, equal bit for bit) is
// stored once; every time it was received is a reception of it.
//
//   beacon 1  values {...}  layout KISS   time = earliest reception's UTC time
//     reception  "/data/pass1.kss"        kiss      "2026-12-06 10:17:04.000 UTC"  1796552224000
//     reception  "localhost:8001"         kiss-tcp  "2026-12-06 10:17:04.000 UTC"  1796552224000
//     reception  "SatNOGS DB station 1234 (DL1XYZ)"  satnogs-db  ...
//
// Two stores stand behind this interface: a SQLite file on the station's
// machine and a PostgreSQL server for a station network (OpenArchive picks
// one by the location's form). The schema is documented in docs/archive.md.
// No Qt here; the engine session feeds it and front ends query it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "channels.h"

namespace tavro {

// The frame layout a record was decoded by.
enum class RecordLayout { Kiss = 0, Log = 1 };

// Where a reception came from; stored as its text.
enum class SourceKind { KissFile, LogFile, SatnogsFile, KissTcp, KissSerial, SatnogsDb };
// "kiss", "log", "satnogs", "kiss-tcp", "kiss-serial", "satnogs-db"
std::string_view SourceKindText(SourceKind kind);

struct Reception {
    std::string source;    // the file's path, "host:port", the serial device, or a SatNOGS DB station
    SourceKind kind = SourceKind::KissFile;
    std::string timeText;  // as the record had it (may be empty)
    std::optional<std::int64_t> utcMs;  // milliseconds since 1970 UTC, when the time text names one
    std::string station;   // the receiving station's callsign (or host name); empty: unknown
};

// One record as a source delivered it.
struct ArchiveRecord {
    std::array<double, kChannelCount> values{};
    RecordLayout layout = RecordLayout::Kiss;
    std::string sourceBytes;  // the KISS frame from its command byte on, or the log line
    Reception reception;
};

// What one Add() did.
struct AddCounts {
    long long beaconsNew = 0;       // beacons not in the archive before
    long long receptionsAdded = 0;  // every record added is one reception
};

// Beacons from fromMs (inclusive) to toMs (exclusive); either bound unset
// is open. With a bound set, beacons without time are left out.
struct TimeSpan {
    std::optional<std::int64_t> fromMs, toMs;
};

struct Beacon {
    std::int64_t id = 0;                   // grows in the order beacons were first stored
    std::optional<std::int64_t> timeMs;    // earliest reception's UTC time; unset: none known
    long long receptions = 0;
    RecordLayout layout = RecordLayout::Kiss;
    std::array<double, kChannelCount> values{};  // bit for bit as decoded: NaN, Inf, -0.0 included
};

// One point of a channel's history. With no more beacons in the span than
// columns, each point is one beacon (first == last, min == max == its
// value). Otherwise each column of the span with beacons in it gives one
// point: the smallest and largest finite value among them, so a single
// spike is never lost (both NaN when none is finite).
struct SeriesPoint {
    std::int64_t firstMs = 0, lastMs = 0;  // times of the first and last beacon in it
    double min = 0, max = 0;
    long long beacons = 0;
    long long receptions = 0;  // of its beacons together
};

struct ArchiveInfo {
    std::string location;   // the file's path, or "server/database" (never a password)
    int schemaVersion = 0;
    long long beacons = 0, receptions = 0, beaconsWithoutTime = 0;
    std::optional<std::int64_t> firstMs, lastMs;  // of the beacons with time
    std::optional<long long> fileBytes;           // a file's size; unset for a server
};

class Archive {
public:
    virtual ~Archive() = default;

    // --- writing. One call is one transaction: all its records or none.
    // false: nothing of them was added; Error() says why ("the archive is
    // read-only", "database or disk is full", ...).
    virtual bool Add(std::span<const ArchiveRecord> records, AddCounts& counts) = 0;

    // --- reading, in the beacons' order: by time, equal times and beacons
    // without time (after all others) in the order first stored.
    virtual bool ForEachBeacon(const TimeSpan& span, const std::function<bool(const Beacon&)>& each) = 0;  // each: false stops
    // Exact: loads the channel's whole history the first time (on a large
    // archive that takes a while; QuickSeries does not wait for it).
    virtual bool Series(int channel, const TimeSpan& span, int columns, std::vector<SeriesPoint>& points) = 0;
    // The series without waiting: exact (as Series) once the channel's
    // history is loaded; until then from the per-minute summary (each
    // column the minutes whose first beacon lies in it) while the history
    // loads in the background. exact false: ask again shortly.
    virtual bool QuickSeries(int channel, const TimeSpan& span, int columns, std::vector<SeriesPoint>& points, bool& exact) {
        exact = true;
        return Series(channel, span, columns, points);
    }
    // The beacon with time whose time is nearest to timeMs.
    virtual std::optional<Beacon> NearestBeacon(std::int64_t timeMs) = 0;
    virtual bool Info(ArchiveInfo& info) = 0;
    // The newest UTC time of the receptions of one kind (where an
    // incremental fetch from SatNOGS DB goes on from).
    virtual std::optional<std::int64_t> NewestReception(SourceKind kind) = 0;

    virtual bool ReadOnly() const = 0;
    virtual std::string Error() const = 0;  // why the last call failed

    // A server's store: the last call failed because the connection was
    // lost, and it may come back. The caller waits by ReconnectSchedule,
    // calls Reconnect() until it succeeds, and sends the same records again
    // (Add of a batch that did commit before the loss adds nothing twice).
    virtual bool ConnectionLost() const { return false; }
    virtual bool Reconnect() { return false; }
};

struct OpenedArchive {
    std::unique_ptr<Archive> archive;  // null: error says why, nothing was written
    std::string error;
};

// location: a libpq URI ("postgresql://…", "postgres://…") or a SQLite file
// path. A missing file is made (and its schema) unless readOnly; a file
// that is not this program's archive, or of a newer schema, is refused and
// left untouched; an older schema is upgraded in one transaction.
OpenedArchive OpenArchive(const std::string& location, bool readOnly = false);

// location as every message, log, status line and footer shows it: a
// server's URI without its password, a file's path as it is.
//   "postgresql://tavro:secret@db.example.org/tavro" -> "postgresql://tavro@db.example.org/tavro"
std::string ShownLocation(const std::string& location);

}  // namespace tavro
