// One libpq connection of the PostgreSQL archive, and how its location is
// shown: a URI's password never reaches a message, a log or the status line.
//
//   ShownUri("postgresql://tavro:secret@db.example.org/tavro")   -> "postgresql://tavro@db.example.org/tavro"
//   ShownUri("postgres://db/tavro?password=secret&sslmode=require") -> "postgres://db/tavro?sslmode=require"
//
// Passwords come from libpq's own places (~/.pgpass, PGPASSWORD) or the URI;
// libpq never prompts.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// A libpq connection URI ("postgresql://…" or "postgres://…").
bool IsPgUri(std::string_view location);
std::string ShownUri(std::string_view uri);

struct PgResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

class PgConnection {
public:
    explicit PgConnection(std::string uri) : uri_(std::move(uri)), shown_(ShownUri(uri_)) {}
    ~PgConnection() { Close(); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Connects (again); false: Error() says why.
    bool Connect();
    void Close();
    PGconn* Raw() const { return conn_; }
    const std::string& Shown() const { return shown_; }
    // "db.example.org:5432" or the socket folder, and the database name.
    std::string Server() const;
    std::string Database() const;

    // Runs sql with text parameters (nullptr: NULL); binaryResult asks
    // for binary columns. false: Error() says why, Lost() whether the
    // connection went with it.
    bool Exec(const std::string& sql, PgResult* result = nullptr, const std::vector<const char*>& params = {},
              bool binaryResult = false);
    // The same with binary parameters (bytea and such).
    bool ExecBinary(const std::string& sql, const std::vector<std::string>& params, PgResult* result = nullptr);
    // COPY … FROM STDIN: sends data whole.
    bool CopyIn(const std::string& sql, std::string_view data);

    // Streams the rows of a binary-result query one at a time: row(result,
    // 0) per row, false from it stops.
    bool ForEachRow(const std::string& sql, const std::vector<const char*>& params,
                    const std::function<bool(const PGresult*)>& row);

    // COPY … TO STDOUT: each piece of data as it comes.
    bool CopyOut(const std::string& sql, const std::function<void(std::string_view)>& piece);

    bool Lost() const { return lost_; }
    const std::string& Error() const { return error_; }
    const std::string& SqlState() const { return state_; }
    bool Fail(std::string message);  // sets Error(); false

private:
    bool Check(PGresult* r, PgResult* keep);
    std::string Scrub(std::string text) const;

    std::string uri_, shown_;
    PGconn* conn_ = nullptr;
    bool lost_ = false;
    std::string error_, state_;
};

// Big-endian numbers of binary results and COPY.
std::int64_t PgInt8(const char* p);
std::int32_t PgInt4(const char* p);
double PgFloat8(const char* p);  // its 64 bits as sent: NaN payloads, -0 stay

}  // namespace tavro
