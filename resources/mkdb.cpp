// Build tool: makes the application folder's DB1.MDB from the schema file.
#include <cstdio>
#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCHEMA.sql OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream schema;
    // If the schema file could not be opened, the failure shows on `in` itself, not on the copy
    // into `schema`.
    schema << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // The database is built as OUTPUT.tmp, cleared of any leftover first. It is renamed onto
    // OUTPUT only after the whole schema has committed, so OUTPUT is never left half made.
    const std::string tmp = std::string(argv[2]) + ".tmp";
    std::remove(tmp.c_str());
    sqlite3 *db = nullptr;
    char *error = nullptr;
    // BEGIN and COMMIT wrap the whole schema in one transaction.
    const std::string sql = "BEGIN;" + schema.str() + "COMMIT;";
    int rc = sqlite3_open(tmp.c_str(), &db);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // sqlite3_errmsg covers a failed open, where no message was set; sqlite3_free accepts a
        // null pointer.
        std::fprintf(stderr, "%s\n", error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        sqlite3_close(db);
        return 1;
    }
    sqlite3_close(db);
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
