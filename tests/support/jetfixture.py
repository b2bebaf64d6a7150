#!/usr/bin/env python3
"""Writes small Jet 4 databases (4 KiB pages) for the tests: tables with Long (counter or plain),
Integer, DateTime, Boolean, Text and Memo columns, rows spread over as many data pages as they need,
memos stored inline. No indexes, no long-value pages, no properties. The page layout follows the
format notes shipped with mdbtools (HACKING.md).

    jetfixture.py OUT.mdb LAYOUT.json

LAYOUT: {"compress": true, "tables": [{"name": "TaskAlarm", "storedRows": null,
        "columns": [["ID", "long", "auto"], ["Title", "text", 50], ["Task", "memo"],
                    ["AlarmTime", "datetime"]],
        "rows": [[1, "Dentist", "memo text", "2024-03-05 09:30:00"], ...]}]}
A date-time is "YYYY-MM-DD HH:MM:SS" (with fractions of a second if wanted) or {"raw": 1.5}, the
stored double itself. "compress" false stores every text as plain UTF-16; true compresses texts
whose characters all lie below U+0100. "storedRows" overrides the row count of the table
definition. "password" puts a database password in the header."""
import datetime
import json
import struct
import sys

PG = 4096
BOOL, INT, LONG, DATETIME, TEXT, MEMO, OLE = 0x01, 0x03, 0x04, 0x08, 0x0A, 0x0C, 0x0B
TYPES = {'bool': BOOL, 'int': INT, 'long': LONG, 'datetime': DATETIME, 'text': TEXT, 'memo': MEMO}
FIXED_SIZE = {BOOL: 0, INT: 2, LONG: 4, DATETIME: 8}


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 255
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for b in data:
        i = (i + 1) & 255
        j = (j + s[i]) & 255
        s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) & 255])
    return bytes(out)


def ucs2(text, compress):
    """Jet 4 text: UTF-16LE, or FF FE then one byte a character ("Unicode compression")."""
    if compress and text and all(0 < ord(ch) < 256 for ch in text):
        return b'\xff\xfe' + text.encode('latin-1')
    return text.encode('utf-16-le')


def ole_date(value):
    """Days since 1899-12-30; before it the day is negative and the time of day still adds."""
    if isinstance(value, dict):
        return float(value['raw'])
    fmt = '%Y-%m-%d %H:%M:%S.%f' if '.' in value else '%Y-%m-%d %H:%M:%S'
    when = datetime.datetime.strptime(value, fmt)
    delta = when - datetime.datetime(1899, 12, 30)
    day = datetime.datetime(when.year, when.month, when.day) - datetime.datetime(1899, 12, 30)
    frac = (when - datetime.datetime(when.year, when.month, when.day)).total_seconds() / 86400.0
    return day.days - frac if day.days < 0 else day.days + frac


class Table:
    def __init__(self, name, columns, rows, compress=True, system=False, stored_rows=None):
        self.name, self.rows, self.system, self.compress = name, rows, system, compress
        self.stored_rows = len(rows) if stored_rows is None else stored_rows
        fixed_off = 0
        var_num = 0
        self.layout = []
        for num, column in enumerate(columns):
            cname, ctype = column[0], column[1]
            extra = column[2] if len(column) > 2 else None
            ctype = TYPES.get(ctype, ctype)
            fixed = ctype in FIXED_SIZE
            entry = dict(name=cname, type=ctype, num=num, fixed=fixed, auto=(extra == 'auto'))
            if fixed:
                entry.update(fixed_off=fixed_off, var_num=0, size=FIXED_SIZE[ctype])
                fixed_off += FIXED_SIZE[ctype]
            else:
                entry.update(fixed_off=0, var_num=var_num,
                             size=2 * extra if ctype == TEXT else 0)
                var_num += 1
            self.layout.append(entry)
        self.fixed_len, self.num_var = fixed_off, var_num

    def tdef(self, map_pg_row, next_auto):
        cols = bytearray()
        names = bytearray()
        for c in self.layout:
            flags = (0x01 if c['fixed'] else 0) | 0x02 | (0x04 if c['auto'] else 0)
            misc = 0x409 if c['type'] in (TEXT, MEMO) else 0
            cols += struct.pack('<BIHHHHHBBIHH', c['type'], 0, c['num'], c['var_num'], c['num'],
                                misc, 0, flags, 1 if c['type'] in (TEXT, MEMO) else 0, 0,
                                c['fixed_off'], c['size'])
            n = ucs2(c['name'], False)
            names += struct.pack('<H', len(n)) + n
        body = bytearray(55)
        struct.pack_into('<I', body, 8, self.stored_rows)
        struct.pack_into('<IB', body, 12, next_auto, 1)
        struct.pack_into('<BHHH', body, 32, 0x53 if self.system else 0x4E,
                         len(self.layout), self.num_var, len(self.layout))
        struct.pack_into('<IIII', body, 39, 0, 0, map_pg_row, map_pg_row)
        page = bytearray(PG)
        content = bytes(body) + bytes(cols) + bytes(names) + b'\xff\xff'
        struct.pack_into('<BBHI', page, 0, 0x02, 0x01, 0, 0)
        page[8:8 + len(content)] = content
        struct.pack_into('<I', page, 8, len(content) + 8)
        struct.pack_into('<H', page, 2, PG - 8 - len(content) - 8)
        return page

    def row(self, values):
        fixed = bytearray(self.fixed_len)
        var = []
        nulls = 0
        for c, v in zip(self.layout, values):
            if v is None:
                if not c['fixed']:
                    var.append(None)
                continue
            if c['type'] != BOOL or v:
                nulls |= 1 << c['num']
            t = c['type']
            if t == LONG:
                struct.pack_into('<i', fixed, c['fixed_off'], v)
            elif t == INT:
                struct.pack_into('<h', fixed, c['fixed_off'], v)
            elif t == DATETIME:
                struct.pack_into('<d', fixed, c['fixed_off'], ole_date(v))
            elif t == TEXT:
                var.append(ucs2(v, self.compress))
            elif t == MEMO:
                data = ucs2(v, self.compress)
                var.append(struct.pack('<III', len(data) | 0x80000000, 0, 0) + data)
        ncols = len(self.layout)
        out = bytearray(struct.pack('<H', ncols)) + fixed
        offsets = []
        for data in var:
            offsets.append(len(out))
            if data:
                out += data
        offsets.append(len(out))
        for off in reversed(offsets):
            out += struct.pack('<H', off)
        out += struct.pack('<H', len(var))
        out += nulls.to_bytes((ncols + 7) // 8, 'little')
        return bytes(out)


def data_pages(tdef_pg, rows):
    """The rows packed onto as many data pages as they need (at least one)."""
    pages = []
    current = []
    used = 14
    for r in rows:
        if len(r) + 2 + 14 > PG:
            raise ValueError('a row does not fit on a page')
        if used + len(r) + 2 > PG:
            pages.append(current)
            current = []
            used = 14
        current.append(r)
        used += len(r) + 2
    pages.append(current)
    out = []
    for page_rows in pages:
        page = bytearray(PG)
        end = PG
        offs = []
        for r in page_rows:
            end -= len(r)
            page[end:end + len(r)] = r
            offs.append(end)
        header = 14 + 2 * len(offs)
        struct.pack_into('<BBHII H', page, 0, 0x01, 0x01, end - header, tdef_pg, 0, len(offs))
        for i, o in enumerate(offs):
            struct.pack_into('<H', page, 14 + 2 * i, o)
        out.append(page)
    return out


def header_page(password=''):
    page = bytearray(PG)
    page[0:4] = b'\x00\x01\x00\x00'
    page[4:20] = b'Standard Jet DB\x00'
    page[0x14] = 0x01
    plain = bytearray(128)
    struct.pack_into('<H', plain, 0x3C - 0x18, 1252)
    struct.pack_into('<H', plain, 0x6E - 0x18, 0x409)
    # A database password lies in the header's scrambled area (it does not encrypt the pages).
    secret = password.encode('utf-16-le')[:40]
    plain[0x42 - 0x18:0x42 - 0x18 + len(secret)] = secret
    page[0x18:0x18 + 128] = rc4(bytes([0xC7, 0xDA, 0x39, 0x6B]), bytes(plain))
    return page


def write(path, tables, password=''):
    # Page 0 header, 1 usage maps, 2 MSysObjects' definition, 3 its data, then per table its
    # definition and its data pages.
    rows = [[t.row(r) for r in t.rows] for t in tables]
    placed = []
    next_pg = 4
    for t, table_rows in zip(tables, rows):
        pages = data_pages(next_pg, table_rows)
        placed.append((next_pg, list(range(next_pg + 1, next_pg + 1 + len(pages))), pages))
        next_pg += 1 + len(pages)
    npages = next_pg

    def usage_map(pages):
        bits = bytearray((npages + 7) // 8 + 1)
        for p in pages:
            bits[p // 8] |= 1 << (p % 8)
        return bytes([0]) + struct.pack('<I', 0) + bytes(bits)

    maps = [usage_map([3])] + [usage_map(data) for _, data, _ in placed]
    msys = Table('MSysObjects', [('Id', LONG), ('ParentId', LONG), ('Name', TEXT, 128),
                                 ('Type', INT), ('Flags', LONG), ('LvProp', OLE)],
                 [], system=True)
    msys.rows = [(t_pg, 0x0F000002, t.name, 1, 0, None) for t, (t_pg, _, _) in zip(tables, placed)]
    msys.stored_rows = len(msys.rows)
    out = [header_page(password), data_pages(0, [m for m in maps])[0], msys.tdef((1 << 8) | 0, 0),
           data_pages(2, [msys.row(r) for r in msys.rows])[0]]
    if len(data_pages(0, maps)) != 1:
        raise ValueError('too many usage maps for one page')
    for i, (t, (t_pg, _, pages)) in enumerate(zip(tables, placed)):
        autos = [r[c['num']] for c in t.layout if c['auto'] for r in t.rows if r[c['num']] is not None]
        out.append(t.tdef((1 << 8) | (i + 1), max(autos, default=0) + 1))
        out.extend(pages)
    with open(path, 'wb') as f:
        for p in out:
            f.write(p)


def main():
    layout = json.load(open(sys.argv[2], encoding='utf-8'))
    compress = layout.get('compress', True)
    tables = [Table(t['name'], t['columns'], t['rows'], compress=t.get('compress', compress),
                    stored_rows=t.get('storedRows')) for t in layout['tables']]
    write(sys.argv[1], tables, layout.get('password', ''))


if __name__ == '__main__':
    main()
