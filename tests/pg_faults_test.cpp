// The PostgreSQL archive when things go wrong: a server restart in the
// middle of a stream of Adds, a connection cut or ended by the server, a
// wrong password, no server, a newer schema, tables of someone else, a
// read-only opening.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "archive_writer.h"
#include "pg_archive.h"
#include "pg_cutter.h"
#include "pg_server.h"

namespace tavro {
namespace {

using test::PgServer;

ArchiveRecord Packet(int packet) {
    ArchiveRecord r;
    r.values[2] = packet;
    r.sourceBytes = "frame " + std::to_string(packet);
    r.reception = {"localhost:8001", SourceKind::KissTcp, "", 1796552224000 + packet, "DL1XYZ"};
    return r;
}

// Every table of the database and what the archive's hold, as text, to see that nothing changed.
std::string Everything(PgServer& pg, const std::string& db) {
    return pg.Value(db, "SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables WHERE schemaname = 'public'") + "/" +
           pg.Value(db, "SELECT (SELECT string_agg(version::text, ',') FROM archive_schema) || '/' ||"
                        " (SELECT md5(string_agg(b::text, ',' ORDER BY id)) FROM beacon b) || '/' ||"
                        " (SELECT md5(string_agg(r::text, ',' ORDER BY id)) FROM receptions r)");
}

// Waits (briefly, by polling) until the server takes connections again.
bool ReconnectSoon(Archive& archive) {
    for (int i = 0; i < 3000; ++i) {
        if (archive.Reconnect()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A live session's writer keeps adding one second's records while the
// server goes down and comes back: each Add that failed is sent again.
TEST(PgFaults, ServerRestartInTheMiddleLosesAndDoublesNothing) {
    NEED_SERVER(pg);
    const std::string db = pg.NewDatabase();
    auto archive = PgArchive::Open(pg.Uri(db)).archive;
    ASSERT_TRUE(archive);
    std::atomic<int> committed = 0, losses = 0;
    std::atomic<bool> restarted = false;
    std::thread writer([&] {
        int afterRestart = 0;
        for (int batch = 0; batch < 5000 && afterRestart < 20; ++batch) {
            std::vector<ArchiveRecord> records;
            for (int i = 0; i < 20; ++i) records.push_back(Packet(batch * 20 + i));
            records.push_back(Packet(-1));  // one beacon heard in every batch
            AddCounts counts;
            while (!archive->Add(records, counts)) {
                if (!archive->ConnectionLost() || !ReconnectSoon(*archive)) return;
                ++losses;
            }
            ++committed;
            if (restarted) ++afterRestart;
        }
    });
    while (committed < 10) std::this_thread::yield();
    ASSERT_TRUE(pg.Stop());
    ASSERT_TRUE(pg.Start());
    restarted = true;
    writer.join();
    EXPECT_GE(losses, 1);
    const int n = committed;
    EXPECT_EQ(pg.Value(db, "SELECT count(*), sum(receptions) FROM beacon"),
              std::to_string(20 * n + 1) + "|" + std::to_string(21 * n));
    EXPECT_EQ(pg.Value(db, "SELECT receptions FROM beacons WHERE packet_cnt = -1"), std::to_string(n));
    EXPECT_EQ(pg.Value(db, "SELECT count(*) FROM archive_batch"), std::to_string(n));
}

// The worst moment: the server committed, the reply never arrived. The
// same Add sent again finds its batch and adds nothing twice; a later
// reading of the same records is a new batch and adds receptions.
TEST(PgFaults, CommitNobodyHeardIsNotAddedTwice) {
    NEED_SERVER(pg);
    const std::string db = pg.NewDatabase();
    test::PgCutter cut(pg.SocketDir());
    auto archive = PgArchive::Open("postgresql:///" + db + "?host=" + cut.Dir() + "&user=tavro").archive;
    ASSERT_TRUE(archive);
    AddCounts counts;
    ASSERT_TRUE(archive->Add(std::vector{Packet(1), Packet(2), Packet(2)}, counts));
    const std::vector<ArchiveRecord> records{Packet(2), Packet(3)};
    cut.ArmCommit();
    EXPECT_FALSE(archive->Add(records, counts));
    ASSERT_TRUE(cut.Cut());
    EXPECT_TRUE(archive->ConnectionLost());
    EXPECT_THAT(archive->Error(), testing::HasSubstr("lost the connection to the archive server postgresql:///" + db));
    EXPECT_EQ(pg.Value(db, "SELECT count(*), sum(receptions) FROM beacon"), "3|5");  // it did commit
    ASSERT_TRUE(archive->Reconnect()) << archive->Error();
    ASSERT_TRUE(archive->Add(records, counts)) << archive->Error();
    EXPECT_EQ(counts.beaconsNew, 1);  // what the committed try did
    EXPECT_EQ(counts.receptionsAdded, 2);
    EXPECT_EQ(pg.Value(db, "SELECT count(*), sum(receptions) FROM beacon"), "3|5");
    ASSERT_TRUE(archive->Add(records, counts));
    EXPECT_EQ(counts.beaconsNew, 0);
    EXPECT_EQ(counts.receptionsAdded, 2);
    EXPECT_EQ(pg.Value(db, "SELECT count(*), sum(receptions), (SELECT count(*) FROM receptions) FROM beacon"), "3|7|7");
}

TEST(PgFaults, WrongPasswordAndNoServerSayWhyWithoutThePassword) {
    NEED_SERVER(pg);
    const std::string db = pg.NewDatabase();
    ASSERT_TRUE(pg.AddPasswordUser("station", "Right-Secret-42"));
    const std::string socket = "@/" + db + "?host=" + pg.SocketDir();
    const struct {
        std::string uri, environment, expected, secret;
    } cases[] = {
        {"postgresql://station:Wrong-Secret-9" + socket, "",
         "cannot connect to the archive server postgresql://station" + socket, "Wrong-Secret-9"},
        {"postgresql://station" + socket, "Wrong-Env-Secret-7", "password authentication failed for user \"station\"",
         "Wrong-Env-Secret-7"},
        {"postgres:///" + db + "?host=" + pg.SocketDir() + "&user=station&password=Wrong-Query-5", "",
         "password authentication failed", "Wrong-Query-5"},
        {"postgresql://tavro:Gone-Secret-3@/x?host=/nonexistent/tavro", "",
         "cannot connect to the archive server postgresql://tavro@/x?host=/nonexistent/tavro: ", "Gone-Secret-3"},
        {"postgresql://tavro:Port-Secret-1@127.0.0.1:1/x", "", "cannot connect to the archive server postgresql://tavro@127.0.0.1:1/x",
         "Port-Secret-1"},
    };
    for (const auto& c : cases) {
        if (!c.environment.empty()) ::setenv("PGPASSWORD", c.environment.c_str(), 1);
        const OpenedArchive a = PgArchive::Open(c.uri);
        ::unsetenv("PGPASSWORD");
        EXPECT_FALSE(a.archive) << c.uri;
        EXPECT_THAT(a.error, testing::HasSubstr(c.expected)) << c.uri;
        EXPECT_THAT(a.error, testing::Not(testing::HasSubstr(c.secret))) << c.uri;
        EXPECT_EQ(a.error.find('\n'), std::string::npos) << a.error;
    }
    const OpenedArchive right = PgArchive::Open("postgresql://station:Right-Secret-42" + socket);
    ASSERT_TRUE(right.archive) << right.error;
    ArchiveInfo info;
    ASSERT_TRUE(right.archive->Info(info));
    EXPECT_EQ(info.location, pg.SocketDir() + "/" + db);
}

// A newer schema, tables of someone else, no archive yet for a read-only
// opening: refused with the reason, every table left as it was.
TEST(PgFaults, RefusedDatabasesAreLeftUntouched) {
    NEED_SERVER(pg);
    const struct {
        bool archive;
        const char* sql;
        bool readOnly;
        std::string says;
    } cases[] = {
        {true, "UPDATE archive_schema SET version = 3", false, "the archive on @ has schema version 3, newer than this program's 2: "
                                                               "it was left untouched; use a newer version of the program"},
        {true, "UPDATE archive_schema SET version = 3", true, "has schema version 3, newer than this program's 2: it was left untouched;"},
        {false, "CREATE TABLE receptions (antenna text)", false, "is not this program's archive"},
        {false, "SELECT 1", true, "holds no archive yet (opened read-only)"},
    };
    for (const auto& c : cases) {
        const std::string db = pg.NewDatabase();
        SCOPED_TRACE(c.sql);
        if (c.archive) {
            auto archive = PgArchive::Open(pg.Uri(db)).archive;
            AddCounts counts;
            ASSERT_TRUE(archive && archive->Add(std::vector{Packet(1)}, counts));
        }
        ASSERT_TRUE(pg.Psql(db, c.sql));
        const std::string before = Everything(pg, db);
        const OpenedArchive a = PgArchive::Open(pg.Uri(db), c.readOnly);
        std::string says = c.says;
        if (const auto at = says.find('@'); at != std::string::npos) says.replace(at, 1, pg.Uri(db));  // "@": the URI
        EXPECT_FALSE(a.archive);
        EXPECT_THAT(a.error, testing::HasSubstr(says));
        EXPECT_EQ(Everything(pg, db), before);
    }
}

TEST(PgFaults, ReadOnlyReadsButNeverWrites) {
    NEED_SERVER(pg);
    const std::string db = pg.NewDatabase();
    {
        auto writer = PgArchive::Open(pg.Uri(db)).archive;
        AddCounts counts;
        ASSERT_TRUE(writer && writer->Add(std::vector{Packet(1)}, counts));
    }
    auto reader = PgArchive::Open(pg.Uri(db), true).archive;
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->ReadOnly());
    EXPECT_EQ(reader->NearestBeacon(0)->values[2], 1);
    AddCounts counts;
    EXPECT_FALSE(reader->Add(std::vector{Packet(2)}, counts));
    EXPECT_THAT(reader->Error(), testing::HasSubstr("is opened read-only"));
    EXPECT_EQ(pg.Value(db, "SELECT count(*) FROM beacon"), "1");
}

// The session's writer on a connection the server ends: it says so, waits,
// reconnects and adds every record once; what arrives meanwhile is queued.
TEST(PgFaults, TheWriterWaitsForALostConnection) {
    NEED_SERVER(pg);
    const std::string db = pg.NewDatabase();
    auto archive = PgArchive::Open(pg.Uri(db)).archive;
    ASSERT_TRUE(archive);
    ArchiveWriter writer(std::move(archive));
    const int ticket = writer.NewTicket();
    writer.Write(ticket, {Packet(1)}, true);
    writer.Wait();
    ASSERT_EQ(pg.Value(db, "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = '" + db +
                               "' AND application_name = 'tavro'"),
              "1");
    writer.Write(ticket, {Packet(2), Packet(3), Packet(1)}, true);
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         writer.Status().empty() && std::chrono::steady_clock::now() < end;)
        std::this_thread::yield();
    EXPECT_EQ(writer.Status(), "archive: reconnecting\xE2\x80\xA6");
    writer.Write(ticket, {Packet(7)}, true);
    writer.Wait();
    EXPECT_EQ(writer.Status(), "");
    const ArchiveOutcome o = writer.Outcome(ticket);
    EXPECT_EQ(std::to_string(o.beaconsNew) + "/" + std::to_string(o.receptionsAdded) + " " + std::to_string(o.recordsQueued), "4/5 0");
    EXPECT_EQ(pg.Value(db, "SELECT count(*), sum(receptions) FROM beacon"), "4|5");
}

}  // namespace
}  // namespace tavro
