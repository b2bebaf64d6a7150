// tockel-jet-reader: reads the reminder tables of a Jet or ACE database (the Windows program's
// DB1.MDB) with libmdb and writes their rows, undecoded, to standard output for Tockel to convert.
// It runs as a child of the program, with its memory and time capped, so that a damaged or hostile
// file can only end this process. Its output is a series of records: a tag byte, a 32-bit
// little-endian length and that many bytes (JetFrames.h in core/ reads them):
//   'H' u32 Jet version, u16 code page of the file's header
//   'T' u32 rows the table definition stores, u16 name length, name, u16 column count, then per
//       column: u8 type, u16 declared size, u16 name length, name
//   'R' per column: u32 length (0xFFFFFFFF for NULL), then the stored bytes (text undecoded, a memo
//       whole, numbers and date-times as stored)
//   'E' u32 rows read
//   'U' u16 name length, name: a table the catalog lists whose definition cannot be read
//   'Z' the end; a run that stops before it failed.
// mdbtools.h includes glib inside its extern "C" block; glib comes first, outside it.
#include <glib.h>
#include <mdbtools.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// The tables Tockel converts; the snapshot of today's list is rebuilt on use and left out.
const char *const Wanted[]
    = { "TaskAlarm", "Everyday", "AlarmTaskWeek", "AlarmTaskMonth", "AlarmTaskYear", "HveApp" };

// Memory beyond what the process holds at start, and processor seconds.
constexpr rlim_t MemoryBudget = rlim_t(384) << 20;
constexpr rlim_t CpuSeconds = 60;
// A memo read by libmdb lands in this buffer one page at a time.
constexpr size_t MemoChunk = 2 * MDB_PGSIZE + MDB_MEMO_OVERHEAD;

unsigned long long statusKb(const char *field)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    unsigned long long value = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::strtoull(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return value;
}

void capResources()
{
    // The cap counts from the current size: a sanitizer's reserved shadow is already in it.
    const rlim_t now = rlim_t(statusKb("VmSize")) * 1024;
    const rlimit memory { now + MemoryBudget, now + MemoryBudget };
    setrlimit(RLIMIT_AS, &memory);
    const rlimit cpu { CpuSeconds, CpuSeconds };
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit core { 0, 0 };
    setrlimit(RLIMIT_CORE, &core);
}

class Out
{
public:
    void u8(unsigned v) { m_body.push_back(char(v & 0xFF)); }
    void u16(unsigned v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void bytes(const void *data, size_t size)
    {
        m_body.append(static_cast<const char *>(data), size);
    }
    void name(const char *text)
    {
        const size_t size = strnlen(text, MDB_MAX_OBJ_NAME);
        u16(unsigned(size));
        bytes(text, size);
    }
    // Writes the record with its tag and length; false when standard output is gone.
    bool send(char tag)
    {
        char head[5] = { tag, char(m_body.size() & 0xFF), char((m_body.size() >> 8) & 0xFF),
            char((m_body.size() >> 16) & 0xFF), char((m_body.size() >> 24) & 0xFF) };
        const bool ok = std::fwrite(head, 1, sizeof head, stdout) == sizeof head
            && std::fwrite(m_body.data(), 1, m_body.size(), stdout) == m_body.size();
        m_body.clear();
        return ok;
    }

private:
    std::string m_body;
};

bool wanted(const char *name)
{
    for (const char *table : Wanted)
        if (g_ascii_strcasecmp(table, name) == 0)
            return true;
    return false;
}

// The whole stored value of a memo or OLE column of the current row, whose 12-byte reference
// lies at start on the page. libmdb reads the value's pages through a buffer bound to the column
// for the time of the read: bound for the whole fetch, a memo would be converted to text into it.
std::string readLong(MdbHandle *mdb, MdbColumn *column, const MdbField &field)
{
    std::string value;
    if (field.siz < MDB_MEMO_OVERHEAD)
        return value;
    std::vector<char> chunk(MemoChunk);
    std::memcpy(chunk.data(), mdb->pg_buf + field.start, MDB_MEMO_OVERHEAD);
    column->cur_value_start = field.start;
    column->cur_value_len = field.siz;
    column->bind_ptr = chunk.data();
    size_t size = 0;
    void *data = mdb_ole_read_full(mdb, column, &size);
    column->bind_ptr = nullptr;
    if (data) {
        value.assign(static_cast<const char *>(data), size);
        std::free(data);
    }
    return value;
}

bool sendTable(MdbHandle *mdb, MdbCatalogEntry *entry, Out &out)
{
    MdbTableDef *table = mdb_read_table(entry);
    if (!table || !mdb_read_columns(table)) {
        if (table)
            mdb_free_tabledef(table);
        out.name(entry->object_name);
        return out.send('U');
    }
    const unsigned count = table->num_cols;
    out.u32(table->num_rows);
    out.name(entry->object_name);
    out.u16(count);
    for (unsigned i = 0; i < count; ++i) {
        auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        out.u8(unsigned(column->col_type));
        out.u16(unsigned(column->col_size));
        out.name(column->name);
    }
    if (!out.send('T'))
        return false;

    std::vector<MdbField> fields(count ? count : 1);
    uint32_t read = 0;
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) {
        // The row just read is the one before the table's cursor, on the page in pg_buf; cracking
        // it again tells a NULL from an empty value, which the bound values do not.
        int start = 0;
        size_t size = 0;
        if (table->cur_row == 0 || mdb_find_row(mdb, int(table->cur_row - 1), &start, &size) != 0)
            continue;
        const int cracked = mdb_crack_row(table, start & 0x1FFF, size, fields.data());
        if (cracked < 0)
            continue;
        std::vector<const MdbField *> byColumn(count, nullptr);
        for (int f = 0; f < cracked && f < int(count); ++f)
            if (fields[size_t(f)].colnum >= 0 && unsigned(fields[size_t(f)].colnum) < count)
                byColumn[size_t(fields[size_t(f)].colnum)] = &fields[size_t(f)];
        for (unsigned i = 0; i < count; ++i) {
            auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
            const MdbField *field = byColumn[i];
            if (column->col_type == MDB_BOOL) {
                // A Boolean is kept in the null mask: set means true.
                const char value = (field && !field->is_null) ? 1 : 0;
                out.u32(1);
                out.bytes(&value, 1);
                continue;
            }
            if (!field || field->is_null || field->start < 0 || field->siz < 0
                || size_t(field->start) + size_t(field->siz) > size_t(mdb->fmt->pg_size)) {
                out.u32(0xFFFFFFFFu);
                continue;
            }
            if (column->col_type == MDB_MEMO || column->col_type == MDB_OLE) {
                const std::string value = readLong(mdb, column, *field);
                out.u32(uint32_t(value.size()));
                out.bytes(value.data(), value.size());
                continue;
            }
            out.u32(uint32_t(field->siz));
            out.bytes(mdb->pg_buf + field->start, size_t(field->siz));
        }
        if (!out.send('R'))
            return false;
        ++read;
    }
    mdb_free_tabledef(table);
    out.u32(read);
    return out.send('E');
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATABASE\n", argv[0]);
        return 2;
    }
    capResources();
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    MdbHandle *mdb = mdb_open(argv[1], MDB_NOFLAGS);
    if (!mdb) {
        std::fprintf(stderr, "%s: not a database libmdb can open\n", argv[1]);
        return 1;
    }
    Out out;
    out.u32(mdb->f->jet_version);
    out.u16(mdb->f->code_page);
    bool ok = out.send('H');
    if (ok && !mdb_read_catalog(mdb, MDB_TABLE)) {
        std::fprintf(stderr, "%s: no catalog\n", argv[1]);
        ok = false;
    }
    for (unsigned i = 0; ok && i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && wanted(entry->object_name))
            ok = sendTable(mdb, entry, out);
    }
    if (ok)
        ok = out.send('Z');
    mdb_close(mdb);
    if (std::fflush(stdout) != 0)
        ok = false;
    return ok ? 0 : 1;
}
