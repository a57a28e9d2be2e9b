#pragma once

// Small binary property lists ("bplist00") for tests and benchmarks of the
// readers: one-byte offsets and references, so each stays under 256 bytes
// of objects.

#include <QByteArray>
#include <QList>

namespace kestrune::test {

// Offset table and trailer after the objects that start at `offsets`.
inline QByteArray finish_binary_plist(QByteArray body, const QList<int> &offsets)
{
    const int table = body.size();
    for (const int offset : offsets)
        body.append(char(offset));
    body.append(QByteArray(6, '\0'));
    body.append(char(1)); // offset size
    body.append(char(1)); // reference size
    for (const quint64 value : {quint64(offsets.size()), quint64(0), quint64(table)}) {
        for (int i = 7; i >= 0; --i)
            body.append(char((value >> (8 * i)) & 0xFF));
    }
    return body;
}

// An array that holds one ASCII string.
inline QByteArray binary_array_of(const QByteArray &text)
{
    QByteArray out = "bplist00";
    const QList<int> offsets{int(out.size()), int(out.size()) + 2};
    out.append(char(0xA1));
    out.append(char(1));
    if (text.size() < 15) {
        out.append(char(0x50 | text.size()));
    } else {
        out.append(char(0x5F));
        out.append(char(0x11));
        out.append(char((text.size() >> 8) & 0xFF));
        out.append(char(text.size() & 0xFF));
    }
    out.append(text);
    return finish_binary_plist(out, offsets);
}

// `levels` arrays, each naming the one below twice, over the string "abc":
// 2^levels paths through levels + 1 objects.
inline QByteArray binary_shared_levels(int levels)
{
    QByteArray out = "bplist00";
    QList<int> offsets;
    for (int i = 0; i < levels; ++i) {
        offsets << out.size();
        out.append(char(0xA2));
        out.append(char(i + 1));
        out.append(char(i + 1));
    }
    offsets << out.size();
    out.append(char(0x53));
    out.append("abc");
    return finish_binary_plist(out, offsets);
}

} // namespace kestrune::test
