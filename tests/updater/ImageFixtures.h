#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>
#include <array>
#include <optional>

// Small program images written byte by byte, to read versions from and to check formats.
namespace fixtures {

// A byte buffer that grows as numbers are put at offsets.
class Bytes {
public:
    explicit Bytes(bool bigEndian = false) : m_big(bigEndian) {}
    void put8(qsizetype at, quint8 v) { grow(at + 1); m_data[at] = char(v); }
    void put16(qsizetype at, quint16 v) { put(at, v); }
    void put32(qsizetype at, quint32 v) { put(at, v); }
    void put64(qsizetype at, quint64 v) { put(at, v); }
    void putBytes(qsizetype at, const QByteArray &b) { grow(at + b.size()); m_data.replace(at, b.size(), b); }
    void grow(qsizetype size) { if (m_data.size() < size) m_data.resize(size, '\0'); }
    qsizetype size() const { return m_data.size(); }
    const QByteArray &data() const { return m_data; }

private:
    template <typename T>
    void put(qsizetype at, T v)
    {
        grow(at + qsizetype(sizeof(T)));
        if (m_big)
            qToBigEndian(v, m_data.data() + at);
        else
            qToLittleEndian(v, m_data.data() + at);
    }
    QByteArray m_data;
    bool m_big;
};

// VS_VERSIONINFO with its fixed file information; the product version is set apart from
// the file version so that a reader taking the wrong one shows.
inline QByteArray versionInfo(std::array<quint16, 4> file)
{
    Bytes b;
    const char16_t key[] = u"VS_VERSION_INFO";
    b.put16(2, 52); // wValueLength
    b.put16(4, 0);  // binary
    for (int i = 0; i < 16; ++i)
        b.put16(6 + i * 2, key[i]);
    const int info = 40;
    b.put32(info, 0xFEEF04BD);
    b.put32(info + 4, 0x00010000);
    b.put32(info + 8, quint32(file[0]) << 16 | file[1]);
    b.put32(info + 12, quint32(file[2]) << 16 | file[3]);
    b.put32(info + 16, 0x00630063); // product version 99.99.99.99
    b.put32(info + 20, 0x00630063);
    b.grow(info + 52);
    b.put16(0, quint16(b.size())); // wLength
    return b.data();
}

struct PeOptions {
    bool pe32Plus = false;
    quint16 machine = 0x014C;
    quint16 characteristics = 0x0102; // executable image, 32-bit machine
    // Resources by type id, each a tree type -> name 1 -> language 0x412 -> data.
    QList<QPair<quint32, QByteArray>> resources;
};

// A PE image with one section ".rsrc" at address 0x1000, file offset 0x200.
inline QByteArray peImage(const PeOptions &o)
{
    Bytes b;
    b.putBytes(0, "MZ");
    b.put32(0x3C, 0x40);
    b.putBytes(0x40, QByteArray("PE\0\0", 4));
    const int coff = 0x44;
    const quint16 optionalSize = o.pe32Plus ? 240 : 224;
    b.put16(coff, o.machine);
    b.put16(coff + 2, 1);
    b.put16(coff + 16, optionalSize);
    b.put16(coff + 18, o.characteristics);
    const int optional = coff + 20;
    b.put16(optional, o.pe32Plus ? 0x20B : 0x10B);
    const int directories = optional + (o.pe32Plus ? 112 : 96);
    b.put32(directories - 4, 16); // NumberOfRvaAndSizes

    // The resource section: root directory, then per type its name and language
    // directories, data entry and data.
    constexpr quint32 rva = 0x1000;
    Bytes r;
    const int n = int(o.resources.size());
    r.put16(14, quint16(n));
    int at = 16 + 8 * n;
    for (int i = 0; i < n; ++i) {
        const int nameDir = at, langDir = at + 24, dataEntry = at + 48, data = at + 64;
        r.put32(16 + 8 * i, o.resources[i].first);
        r.put32(16 + 8 * i + 4, 0x80000000u | quint32(nameDir));
        r.put16(nameDir + 14, 1);
        r.put32(nameDir + 16, 1);
        r.put32(nameDir + 20, 0x80000000u | quint32(langDir));
        r.put16(langDir + 14, 1);
        r.put32(langDir + 16, 0x412);
        r.put32(langDir + 20, quint32(dataEntry));
        r.put32(dataEntry, rva + quint32(data));
        r.put32(dataEntry + 4, quint32(o.resources[i].second.size()));
        r.putBytes(data, o.resources[i].second);
        at = (data + int(o.resources[i].second.size()) + 3) & ~3;
    }
    if (n > 0) {
        b.put32(directories + 2 * 8, rva);
        b.put32(directories + 2 * 8 + 4, quint32(r.size()));
    }
    const int section = optional + optionalSize;
    b.putBytes(section, ".rsrc");
    b.put32(section + 8, quint32(r.size()));
    b.put32(section + 12, rva);
    const quint32 rawSize = quint32((r.size() + 0x1FF) & ~0x1FF);
    b.put32(section + 16, rawSize);
    b.put32(section + 20, 0x200);
    b.putBytes(0x200, r.data());
    b.grow(0x200 + rawSize);
    return b.data();
}

struct ElfOptions {
    bool is64 = true;
    bool bigEndian = false;
    quint16 type = 2;     // executable
    quint16 machine = 62; // x86-64
    // Version numbers of the note "maruclass", or none for an image without it.
    std::optional<std::array<quint32, 4>> version;
};

// An ELF image with no sections, only a note segment: a build-id note of the toolchain,
// then the version note.
inline QByteArray elfImage(const ElfOptions &o)
{
    Bytes b(o.bigEndian);
    b.putBytes(0, "\x7F" "ELF");
    b.put8(4, o.is64 ? 2 : 1);
    b.put8(5, o.bigEndian ? 2 : 1);
    b.put8(6, 1);
    b.put16(16, o.type);
    b.put16(18, o.machine);
    b.put32(20, 1);
    const int header = o.is64 ? 64 : 52;
    const int phEntry = o.is64 ? 56 : 32;
    const int notes = header + phEntry;

    Bytes n(o.bigEndian);
    n.put32(0, 4);
    n.put32(4, 20);
    n.put32(8, 3); // GNU build id
    n.putBytes(12, QByteArray("GNU\0", 4));
    n.putBytes(16, QByteArray(20, '\x5A'));
    if (o.version) {
        n.put32(36, 10);
        n.put32(40, 16);
        n.put32(44, 1);
        n.putBytes(48, QByteArray("maruclass\0\0\0", 12));
        for (int i = 0; i < 4; ++i)
            n.put32(60 + 4 * i, (*o.version)[i]);
    }

    if (o.is64) {
        b.put64(0x20, quint64(header)); // e_phoff
        b.put16(0x34, quint16(header));
        b.put16(0x36, quint16(phEntry));
        b.put16(0x38, 1);
        b.put32(header, 4); // PT_NOTE
        b.put64(header + 0x08, quint64(notes));
        b.put64(header + 0x20, quint64(n.size()));
        b.put64(header + 0x30, 4);
    } else {
        b.put32(0x1C, quint32(header));
        b.put16(0x28, quint16(header));
        b.put16(0x2A, quint16(phEntry));
        b.put16(0x2C, 1);
        b.put32(header, 4);
        b.put32(header + 0x04, quint32(notes));
        b.put32(header + 0x10, quint32(n.size()));
        b.put32(header + 0x1C, 4);
    }
    b.putBytes(notes, n.data());
    return b.data();
}

// A 64-bit ELF whose section table names note areas inside one block of notes: count
// sections, each of type SHT_NOTE. The block holds empty notes (12 bytes each) and, when
// version is given, the version note at its end. With shift 0 every section names the whole
// block; otherwise section i starts i notes later (modulo the block), so no two areas are equal.
inline QByteArray crowdedElf(int count, int emptyNotes, int shift = 0,
                             std::optional<std::array<quint32, 4>> version = std::nullopt)
{
    constexpr int header = 64, sectionEntry = 64;
    const int notes = header;
    const int versionBytes = version ? 12 + 12 + 16 : 0;
    const int block = emptyNotes * 12 + versionBytes;
    const int table = notes + block;
    Bytes b;
    b.grow(table + count * sectionEntry);
    b.putBytes(0, "\x7F" "ELF");
    b.put8(4, 2);
    b.put8(5, 1);
    b.put8(6, 1);
    b.put16(16, 2);
    b.put16(18, 62);
    b.put32(20, 1);
    b.put64(0x28, quint64(table)); // e_shoff
    b.put16(0x3A, sectionEntry);
    b.put16(0x3C, quint16(count));
    if (version) {
        const int at = notes + emptyNotes * 12;
        b.put32(at, 10);
        b.put32(at + 4, 16);
        b.put32(at + 8, 1);
        b.putBytes(at + 12, QByteArray("maruclass\0\0\0", 12));
        for (int i = 0; i < 4; ++i)
            b.put32(at + 24 + 4 * i, (*version)[i]);
    }
    for (int i = 0; i < count; ++i) {
        const int s = table + i * sectionEntry;
        const int skip = shift == 0 || emptyNotes == 0 ? 0 : (i * shift) % emptyNotes;
        b.put32(s + 4, 7); // SHT_NOTE
        b.put64(s + 0x18, quint64(notes + skip * 12));
        b.put64(s + 0x20, quint64(block - skip * 12));
        b.put64(s + 0x30, 4);
    }
    return b.data();
}

} // namespace fixtures
