// The archive on a real PostgreSQL server (tests/pg_server.h): what only a
// server store has to get right beyond tests/archive_cases.h. Passwords that
// never show, the views as SQL sees them, many writers at once, an archive of
// version 1 upgraded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "pg_archive.h"
#include "pg_connection.h"
#include "pg_server.h"

namespace tavro {
namespace {

ArchiveRecord Record(double packet, std::optional<std::int64_t> utcMs, const std::string& station = "DL1XYZ",
                     const std::string& source = "/data/pass1.kss") {
    ArchiveRecord r;
    r.values[2] = packet;
    r.values[10] = 7.25 + packet / 100;
    r.sourceBytes = std::string("\x00\x9C\x60", 3) + std::to_string(static_cast<long long>(packet));
    r.reception = {source, SourceKind::KissFile, utcMs ? "time " + std::to_string(*utcMs) : "", utcMs, station};
    return r;
}

// The same with OPS mode (channel 0) ops and Batt voltage (channel 10) volts.
ArchiveRecord Record(double packet, std::optional<std::int64_t> utcMs, double ops, double volts, const std::string& station = "DL1XYZ") {
    ArchiveRecord r = Record(packet, utcMs, station);
    r.values[0] = ops, r.values[10] = volts;
    return r;
}

std::unique_ptr<Archive> Open(const std::string& uri) {
    OpenedArchive a = PgArchive::Open(uri);
    EXPECT_TRUE(a.archive) << a.error;
    return std::move(a.archive);
}

TEST(PgUri, PasswordsNeverShown) {
    const struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"postgresql://tavro:secret@db.example.org/tavro", "postgresql://tavro@db.example.org/tavro"},
        {"postgres://tavro:se:cr@et@db.example.org:5433/tavro", "postgres://tavro@db.example.org:5433/tavro"},
        {"postgresql://db.example.org/tavro?password=secret&sslmode=require", "postgresql://db.example.org/tavro?sslmode=require"},
        {"postgresql:///tavro?host=/run/postgresql&password=x", "postgresql:///tavro?host=/run/postgresql"},
        {"postgresql://tavro@db/tavro", "postgresql://tavro@db/tavro"},
        {"postgresql://", "postgresql://"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownUri(c.uri), c.shown) << c.uri;
    EXPECT_TRUE(IsPgUri("postgres://x"));
    EXPECT_TRUE(IsPgUri("postgresql://x"));
    EXPECT_FALSE(IsPgUri("/home/me/postgresql://x.sqlite"));
}

// What SQL (Grafana) sees through the views: NaN, -0, the infinities and
// the smallest subnormal as PostgreSQL writes them, the earliest time, and a
// reception without a station under this machine's name.
TEST(PgArchive, TheViewsAsSqlSeesThem) {
    NEED_SERVER(pg);
    const std::string db = pg.NewDatabase();
    auto archive = Open(pg.Uri(db));
    ASSERT_TRUE(archive);
    ArchiveRecord odd = Record(1, 1796552224123);
    odd.values[0] = std::numeric_limits<double>::quiet_NaN(), odd.values[1] = -0.0, odd.values[3] = std::numeric_limits<double>::infinity();
    odd.values[4] = -std::numeric_limits<double>::infinity(), odd.values[5] = 5e-324;
    AddCounts counts;
    ASSERT_TRUE(archive->Add(std::vector{odd, Record(7, 1796552224500, "DL1XYZ"), Record(7, 1796552224000, "OK2ABC"),
                                         Record(7, std::nullopt, ""), Record(7, 1796552223000, "G0XYZ")},
                             counts)) << archive->Error();
    EXPECT_EQ(pg.Value(db, "SELECT ops_mode, boot_cnt, uptime, cmd_rx, cmd_valid FROM beacons WHERE packet_cnt = 1"),
              "NaN|-0|Infinity|-Infinity|5e-324");
    EXPECT_EQ(pg.Value(db, "SELECT time_utc AT TIME ZONE 'UTC', time_ms, receptions, layout, packet_cnt, batt_voltage FROM beacons"
                           " WHERE packet_cnt = 7"),
              "2026-12-06 10:17:03|1796552223000|4|kiss|7|7.32");
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(pg.Value(db, "SELECT string_agg(station || ' ' || kind || ' ' || coalesce(time_ms::text, '-'), ',' ORDER BY time_ms)"
                           " FROM receptions WHERE beacon = (SELECT id FROM beacon WHERE packet_cnt = 7)"),
              std::string("G0XYZ kiss 1796552223000,OK2ABC kiss 1796552224000,DL1XYZ kiss 1796552224500,") + host + " kiss -");
}

// Four stations add overlapping passes at once, each on its own connection:
// they race to make the schema in the empty database, meet on the same
// beacons (the odd ones hear their pass backwards) and all add to one minute.
TEST(PgArchive, FourWritersAtOnce) {
    NEED_SERVER(pg);
    const std::string db = pg.NewDatabase();
    std::vector<std::thread> writers;
    std::atomic<int> failed = 0;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            OpenedArchive opened = PgArchive::Open(pg.Uri(db));
            auto archive = std::move(opened.archive);
            if (!archive) return void(ADD_FAILURE() << opened.error), void(++failed);
            // Station w hears packets 100w .. 100w+299: each overlaps the next.
            for (int batch = 0; batch < 30; ++batch) {
                std::vector<ArchiveRecord> records;
                for (int p = 0; p < 10; ++p) {
                    const int packet = 100 * w + 10 * (w % 2 ? 29 - batch : batch) + p;
                    records.push_back(Record(packet, 1796552220000 + 100LL * packet + w, "ST" + std::to_string(w)));
                }
                AddCounts counts;
                if (!archive->Add(records, counts)) ++failed;
            }
        });
    for (std::thread& t : writers) t.join();
    EXPECT_EQ(failed, 0);
    // Packets 0..599: 0..99 and 500..599 heard once, the others by 2 or 3 stations.
    EXPECT_EQ(pg.Value(db, "SELECT count(*), sum(receptions), min(packet_cnt), max(packet_cnt), count(DISTINCT packet_cnt) FROM beacons"),
              "600|1200|0|599|600");
    EXPECT_EQ(pg.Value(db, "SELECT count(*) FROM receptions"), "1200");
    EXPECT_EQ(pg.Value(db, "SELECT string_agg(r::text, ',' ORDER BY h) FROM"
                           " (SELECT floor(packet_cnt / 100) AS h, min(receptions) AS r, max(receptions) FROM beacons GROUP BY 1) x"),
              "1,2,3,3,2,1");
    // The earliest station's time is the beacon's: station max(0, hundreds - 2).
    EXPECT_EQ(pg.Value(db, "SELECT count(*) FROM beacons"
                           " WHERE time_ms - 1796552220000 - 100 * packet_cnt <> greatest(0, floor(packet_cnt / 100) - 2)"),
              "0");
    // No count lost in the one minute (10:17), no extreme missed.
    EXPECT_EQ(pg.Value(db, "SELECT minute, first_ms, last_ms, beacons, receptions, min_batt_voltage, max_batt_voltage FROM history_minute"),
              "29942537|1796552220000|1796552279903|600|1200|7.25|13.24");
}

// An archive of version 1 (the tables without history_minute) is upgraded
// in one transaction when opened: the summary made from its beacons.
TEST(PgArchive, VersionOneIsUpgraded) {
    NEED_SERVER(pg);
    const std::string db = pg.NewDatabase();
    constexpr std::int64_t m = 1796552220000;  // 2026-12-06 10:17:00 UTC, minute 29942537
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // "minute|first|last|beacons|receptions|min ops|max ops|min volts|max volts" per row, ";" between.
    const auto rows = [&](const std::string& unit) {
        return pg.Value(db, "SELECT string_agg(concat_ws('|', " + unit + ", first_ms, last_ms, beacons, receptions, coalesce(min_ops_mode::text, '-'),"
                            " coalesce(max_ops_mode::text, '-'), coalesce(min_batt_voltage::text, '-'),"
                            " coalesce(max_batt_voltage::text, '-')), ';' ORDER BY " + unit + ") FROM history_" + unit);
    };
    AddCounts counts;
    ASSERT_TRUE(Open(pg.Uri(db))->Add(std::vector{Record(1, m + 1000, 3, 7.5), Record(2, m + 3000, nan, 7.25),
                                                  Record(2, m + 2000, nan, 7.25, "OK2ABC"), Record(3, -60001, -inf, 5),
                                                  Record(4, std::nullopt, 1, 1)},
                                      counts));
    ASSERT_TRUE(pg.Psql(db, "DROP TABLE history_minute, history_hour; UPDATE archive_schema SET version = 1"));

    // A table of that name that is not ours: the upgrade fails and leaves version 1 whole.
    ASSERT_TRUE(pg.Psql(db, "CREATE TABLE history_minute (antenna text)"));
    OpenedArchive refused = PgArchive::Open(pg.Uri(db));
    EXPECT_FALSE(refused.archive);
    EXPECT_THAT(refused.error, testing::HasSubstr("history_minute"));
    EXPECT_EQ(pg.Value(db, "SELECT version FROM archive_schema"), "1");
    ASSERT_TRUE(pg.Psql(db, "DROP TABLE history_minute"));

    auto archive = Open(pg.Uri(db));
    ASSERT_TRUE(archive);
    EXPECT_EQ(pg.Value(db, "SELECT version FROM archive_schema"), "2");
    EXPECT_EQ(rows("minute"), "-2|-60001|-60001|1|1|-|-|5|5;29942537|1796552221000|1796552222000|2|3|3|3|7.25|7.5");
    EXPECT_EQ(rows("hour"), "-1|-60001|-60001|1|1|-|-|5|5;499042|1796552221000|1796552222000|2|3|3|3|7.25|7.5");
    ArchiveInfo info;
    ASSERT_TRUE(archive->Info(info));
    EXPECT_EQ(std::to_string(info.beacons) + "/" + std::to_string(info.receptions) + " " + std::to_string(info.beaconsWithoutTime) + " " +
                  std::to_string(info.firstMs.value_or(0)) + ".." + std::to_string(info.lastMs.value_or(0)),
              "4/5 1 -60001..1796552222000");
    // And it goes on from there.
    ASSERT_TRUE(archive->Add(std::vector{Record(5, m + 4000, 2, 8)}, counts));
    EXPECT_EQ(rows("minute"), "-2|-60001|-60001|1|1|-|-|5|5;29942537|1796552221000|1796552224000|3|4|2|3|7.25|8");
}

}  // namespace
}  // namespace tavro
