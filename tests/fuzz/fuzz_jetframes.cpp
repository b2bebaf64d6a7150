// libFuzzer target: what the program makes of the Jet reader child's output. Any bytes are either
// refused with a reason or give tables whose rows have one value per column, and every value
// decodes (as text, date-time and number) without fault.
#include "core/JetRead.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray output(reinterpret_cast<const char *>(data), qsizetype(size));
    const tockel::jet::Database database = tockel::jet::parseReaderOutput(output);
    if (!database.error.isEmpty()) {
        if (!database.tables.isEmpty() || !database.unreadable.isEmpty())
            __builtin_trap();
        return 0;
    }
    if (database.tables.size() > 6)
        __builtin_trap();
    for (const tockel::jet::Table &table : database.tables) {
        for (const tockel::jet::Row &row : table.rows) {
            if (row.size() != table.columns.size())
                __builtin_trap();
            for (qsizetype i = 0; i < row.size(); ++i) {
                if (!row[i])
                    continue;
                const QString text = tockel::jet::decodeText(*row[i], database);
                if (text.size() > row[i]->size() * 4 + 4)
                    __builtin_trap();
                const QDateTime when = tockel::jet::decodeDateTime(*row[i]);
                if (when.isValid() && (when.date().year() < 1 || when.date().year() > 9999))
                    __builtin_trap();
                tockel::jet::decodeInteger(*row[i], table.columns[i].type);
            }
        }
    }
    return 0;
}
