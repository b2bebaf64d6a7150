// File names kept byte for byte through a text form.
#include "core/FileNameBytes.h"

namespace tockel {

namespace {

constexpr char16_t EscapeBase = 0xF700; // a byte b >= 0x80 stands as EscapeBase + b

// Length of the valid UTF-8 sequence at p (at most n bytes), or 0 when there is none: no overlong
// forms, no surrogates, nothing above U+10FFFF, and nothing of the range that stands for bytes.
int validSequence(const unsigned char *p, qsizetype n)
{
    const unsigned c = p[0];
    if (c < 0x80)
        return 1;
    int length = 0;
    unsigned low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
        else if (c == 0xEF && (p[1] == 0x9E || p[1] == 0x9F) && n >= 2)
            return 0; // U+F780..U+F7FF
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (n < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

QString fileNameText(const QByteArray &name)
{
    const auto *p = reinterpret_cast<const unsigned char *>(name.constData());
    const qsizetype size = name.size();
    QString text;
    text.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        qsizetype run = i;
        int length = 0;
        while (run < size && (length = validSequence(p + run, size - run)) > 0)
            run += length;
        if (run > i)
            text += QString::fromUtf8(name.constData() + i, run - i);
        if (run < size)
            text += QChar(char16_t(EscapeBase + p[run])); // a byte >= 0x80 outside valid UTF-8
        i = run + 1;
    }
    return text;
}

QByteArray fileNameBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const char16_t c = end ? 0 : text.at(i).unicode();
        const bool escaped = !end && c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF;
        if (!end && !escaped)
            continue;
        bytes += QStringView(text).mid(start, i - start).toUtf8();
        if (escaped)
            bytes += char(c - EscapeBase);
        start = i + 1;
    }
    return bytes;
}

} // namespace tockel
