// The archive on a real PostgreSQL server (tests/pg_server.h): what only a
// server store has to get right. Many writers at once, a server restart in
// the middle of a stream of Adds, passwords that never show, a newer or
// foreign schema left untouched.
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

std::unique_ptr<Archive> Open(const std::string& uri) {
    OpenedArchive a = PgArchive::Open(uri);
    EXPECT_TRUE(a.archive) << a.error;
    return std::move(a.archive);
}

// "packet@time×receptions" of every beacon in order.
std::string Beacons(Archive& a, TimeSpan span = {}) {
    std::string out;
    EXPECT_TRUE(a.ForEachBeacon(span, [&](const Beacon& b) {
        out += std::to_string(static_cast<long long>(b.values[2])) + "@" + (b.timeMs ? std::to_string(*b.timeMs) : "-") +
               "x" + std::to_string(b.receptions) + " ";
        return true;
    })) << a.Error();
    return out;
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

TEST(PgArchive, ValuesComeBackBitForBit) {
    NEED_SERVER(pg);
    const std::string db = pg.NewDatabase();
    auto archive = Open(pg.Uri(db));
    ASSERT_TRUE(archive);
    ArchiveRecord r = Record(1, 1796552224123);
    const std::uint64_t payloadNan = 0x7FF800000000BEEFull;
    std::memcpy(&r.values[0], &payloadNan, 8);
    r.values[1] = -0.0, r.values[3] = std::numeric_limits<double>::infinity();
    r.values[4] = -std::numeric_limits<double>::infinity(), r.values[5] = 5e-324, r.values[6] = 0.1;
    ArchiveRecord zero = Record(1, 1796552224123);  // the same but +0.0: another beacon
    zero.values = r.values, zero.values[1] = 0.0;
    AddCounts counts;
    ASSERT_TRUE(archive->Add(std::vector{r, zero}, counts)) << archive->Error();
    EXPECT_EQ(counts.beaconsNew, 2);
    std::vector<Beacon> got;
    archive->ForEachBeacon({}, [&](const Beacon& b) { return got.push_back(b), true; });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(std::memcmp(got[0].values.data(), r.values.data(), sizeof r.values), 0);
    EXPECT_EQ(std::memcmp(got[1].values.data(), zero.values.data(), sizeof r.values), 0);
    EXPECT_EQ(*got[0].timeMs, 1796552224123);
    // What SQL sees through the view.
    EXPECT_EQ(pg.Value(db, "SELECT ops_mode, boot_cnt, uptime, cmd_rx, cmd_valid FROM beacons ORDER BY boot_cnt::text LIMIT 1"),
              "NaN|-0|Infinity|-Infinity|5e-324");
}

TEST(PgArchive, OneBeaconThreeStationsAndTheView) {
    NEED_SERVER(pg);
    const std::string db = pg.NewDatabase();
    auto archive = Open(pg.Uri(db));
    ASSERT_TRUE(archive);
    AddCounts counts;
    ASSERT_TRUE(archive->Add(std::vector{Record(7, 1796552224500, "DL1XYZ"), Record(7, 1796552224000, "OK2ABC"),
                                         Record(7, std::nullopt, "")},
                             counts));
    EXPECT_EQ(counts.beaconsNew, 1);
    EXPECT_EQ(counts.receptionsAdded, 3);
    ASSERT_TRUE(archive->Add(std::vector{Record(7, 1796552223000, "G0XYZ")}, counts));  // earlier: the beacon's time moves
    EXPECT_EQ(counts.beaconsNew, 0);
    EXPECT_EQ(Beacons(*archive), "7@1796552223000x4 ");
    EXPECT_EQ(pg.Value(db, "SELECT time_utc AT TIME ZONE 'UTC', time_ms, receptions, layout, packet_cnt, batt_voltage FROM beacons"),
              "2026-12-06 10:17:03|1796552223000|4|kiss|7|7.32");
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(pg.Value(db, "SELECT string_agg(station || ' ' || kind || ' ' || coalesce(time_ms::text, '-'), ',' ORDER BY time_ms)"
                           " FROM receptions"),
              std::string("G0XYZ kiss 1796552223000,OK2ABC kiss 1796552224000,DL1XYZ kiss 1796552224500,") + host + " kiss -");
}

TEST(PgArchive, OrderSpansAndStrangeTexts) {
    NEED_SERVER(pg);
    auto archive = Open(pg.Uri(pg.NewDatabase()));
    ASSERT_TRUE(archive);
    AddCounts counts;
    ArchiveRecord odd = Record(5, std::nullopt, "DL1XYZ", "/data/\xFF\xFEpass\x00.kss");
    odd.reception.source.push_back('\0');
    ASSERT_TRUE(archive->Add(std::vector{Record(1, std::nullopt), Record(2, 3000), Record(3, 1000), Record(4, 3000), odd},
                             counts))
        << archive->Error();
    EXPECT_EQ(Beacons(*archive), "3@1000x1 2@3000x1 4@3000x1 1@-x1 5@-x1 ");
    EXPECT_EQ(Beacons(*archive, {1000, 3000}), "3@1000x1 ");
    EXPECT_EQ(Beacons(*archive, {3000, std::nullopt}), "2@3000x1 4@3000x1 ");
    EXPECT_EQ(archive->NearestBeacon(2500)->values[2], 2);
    EXPECT_EQ(archive->NearestBeacon(1999)->values[2], 3);
    EXPECT_EQ(archive->NewestReception(SourceKind::KissFile), 3000);
    EXPECT_EQ(archive->NewestReception(SourceKind::SatnogsDb), std::nullopt);
    ArchiveInfo info;
    ASSERT_TRUE(archive->Info(info));
    EXPECT_EQ(info.beacons, 5);
    EXPECT_EQ(info.beaconsWithoutTime, 2);
    EXPECT_EQ(info.firstMs, 1000);
    EXPECT_EQ(info.lastMs, 3000);
    EXPECT_EQ(info.schemaVersion, 2);
    EXPECT_FALSE(info.fileBytes);
}

// The history view of one station follows what another station adds.
TEST(PgArchive, HistoryFollowsAnotherWriter) {
    NEED_SERVER(pg);
    const std::string db = pg.NewDatabase();
    auto viewer = Open(pg.Uri(db)), writer = Open(pg.Uri(db));
    ASSERT_TRUE(viewer && writer);
    AddCounts counts;
    ASSERT_TRUE(viewer->Add(std::vector{Record(1, 5000), Record(2, 6000)}, counts));
    std::vector<SeriesPoint> points;
    ASSERT_TRUE(viewer->Series(10, {}, 100, points));
    ASSERT_EQ(points.size(), 2u);
    // Another station: a new beacon, and beacon 2 heard earlier.
    ASSERT_TRUE(writer->Add(std::vector{Record(3, 7000), Record(2, 4000, "OK2ABC")}, counts));
    std::string seen;
    for (int i = 0; i < 500 && seen != "4000:7.27x2 5000:7.26x1 7000:7.28x1 "; ++i) {
        ASSERT_TRUE(viewer->Series(10, {}, 100, points));
        seen.clear();
        for (const SeriesPoint& p : points)
            seen += std::to_string(p.firstMs) + ":" + testing::PrintToString(p.min) + "x" + std::to_string(p.receptions) + " ";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(seen, "4000:7.27x2 5000:7.26x1 7000:7.28x1 ");
}

// Four stations add overlapping passes at once, each on its own connection,
// and race to make the schema in the empty database too.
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
                    const int packet = 100 * w + 10 * batch + p;
                    records.push_back(Record(packet, 1796552224000 + 1000LL * packet + w, "ST" + std::to_string(w)));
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
                           " WHERE time_ms - 1796552224000 - 1000 * packet_cnt <> greatest(0, floor(packet_cnt / 100) - 2)"),
              "0");
}

}  // namespace
}  // namespace tavro
