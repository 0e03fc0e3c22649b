#include "updater/FileVersion.h"

#include "updater/BinaryReader.h"

#include <QFile>
#include <QStringList>

#include <set>
#include <tuple>
#include <vector>

namespace FileVersion {

namespace {

constexpr quint32 kRtVersion = 16;
constexpr quint32 kFixedFileInfoSignature = 0xFEEF04BD;
constexpr quint32 kSubdirectoryFlag = 0x80000000u;

constexpr quint64 alignUp(quint64 value, quint64 alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// The first entry of a resource directory whose id matches (any entry when id is empty):
// its OffsetToData word.
std::optional<quint32> resourceEntry(const BinaryReader &r, quint64 directory, std::optional<quint32> id)
{
    const quint32 count = quint32(r.u16(directory + 12)) + r.u16(directory + 14);
    for (quint32 i = 0; i < count && r.ok(); ++i) {
        const quint64 entry = directory + 16 + quint64(i) * 8;
        const quint32 name = r.u32(entry);
        const quint32 data = r.u32(entry + 4);
        if (!r.ok())
            return std::nullopt;
        if (!id || (!(name & kSubdirectoryFlag) && name == *id))
            return data;
    }
    return std::nullopt;
}

std::optional<Numbers> fixedFileVersion(const BinaryReader &r, quint64 offset, quint64 size)
{
    // VS_VERSIONINFO: wLength, wValueLength, wType, L"VS_VERSION_INFO", padding to 32 bits,
    // then VS_FIXEDFILEINFO.
    static constexpr char16_t kKey[] = u"VS_VERSION_INFO";
    constexpr quint64 keyBytes = sizeof(kKey); // with the terminating zero
    const quint64 valueOffset = alignUp(6 + keyBytes, 4);
    constexpr quint64 fixedInfoSize = 52;
    if (size < valueOffset + fixedInfoSize || !r.has(offset, valueOffset + fixedInfoSize))
        return std::nullopt;
    if (r.u16(offset + 2) < fixedInfoSize)
        return std::nullopt;
    for (quint64 i = 0; i < keyBytes / 2; ++i)
        if (r.u16(offset + 6 + i * 2) != kKey[i])
            return std::nullopt;
    const quint64 info = offset + valueOffset;
    if (r.u32(info) != kFixedFileInfoSignature)
        return std::nullopt;
    const quint32 ms = r.u32(info + 8);
    const quint32 ls = r.u32(info + 12);
    if (!r.ok())
        return std::nullopt;
    return Numbers{ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF};
}

// A note area of an ELF file, as a section or a segment names it.
struct NoteArea {
    quint64 offset;
    quint64 size;
    quint64 alignment;
    bool operator<(const NoteArea &o) const
    {
        return std::tie(offset, size, alignment) < std::tie(o.offset, o.size, o.alignment);
    }
};

// Walks the notes of one area looking for the version note. Every byte stepped over is taken
// from budget; the walk gives up when the budget is spent.
std::optional<Numbers> versionNote(const BinaryReader &r, const NoteArea &area, quint64 &budget)
{
    static constexpr char kOwner[] = "maruclass"; // with its terminating zero
    constexpr quint32 kType = 1;
    const quint64 align = area.alignment == 8 ? 8 : 4;
    if (!r.has(area.offset, area.size))
        return std::nullopt;
    const quint64 end = area.offset + area.size;
    quint64 p = area.offset;
    while (end - p >= 12) {
        const quint64 nameSize = r.u32(p);
        const quint64 descSize = r.u32(p + 4);
        const quint32 type = r.u32(p + 8);
        const quint64 name = p + 12;
        const quint64 desc = name + alignUp(nameSize, align);
        const quint64 next = desc + alignUp(descSize, align);
        if (!r.ok() || next > end || next - p > budget)
            return std::nullopt;
        budget -= next - p;
        if (type == kType && nameSize == sizeof(kOwner) && descSize == 16
            && r.view(name, nameSize) == QByteArrayView(kOwner, sizeof(kOwner)))
            return Numbers{r.u32(desc), r.u32(desc + 4), r.u32(desc + 8), r.u32(desc + 12)};
        p = next;
    }
    return std::nullopt;
}

std::optional<Numbers> elfVersion(BinaryReader &r, QByteArrayView image)
{
    if (!image.startsWith(QByteArrayView("\x7F" "ELF")) || !r.has(0, 16))
        return std::nullopt;
    const quint8 elfClass = r.u8(4);
    const quint8 byteOrder = r.u8(5);
    if ((elfClass != 1 && elfClass != 2) || (byteOrder != 1 && byteOrder != 2))
        return std::nullopt;
    r.setBigEndian(byteOrder == 2);
    const bool wide = elfClass == 2;
    auto word = [&](quint64 offset) -> quint64 { return wide ? r.u64(offset) : r.u32(offset); };

    // The note areas named by the section table, then those of the segment table (a stripped
    // program keeps only the latter). The two usually name the same bytes, and a damaged or
    // crafted file may name one area thousands of times: each area is walked once.
    std::vector<NoteArea> areas;
    std::set<NoteArea> seen;
    auto add = [&](const NoteArea &area) {
        if (area.size >= 12 && seen.insert(area).second)
            areas.push_back(area);
    };

    constexpr quint32 kSectionNote = 7;
    const quint64 sectionTable = word(wide ? 0x28 : 0x20);
    const quint32 sectionSize = r.u16(wide ? 0x3A : 0x2E);
    const quint32 sectionCount = r.u16(wide ? 0x3C : 0x30);
    // A table whose entries are smaller than an entry is damaged (and would have the walk read
    // the same bytes over and over): it names nothing.
    const quint32 sectionEntry = wide ? 0x40 : 0x28;
    if (sectionTable != 0 && sectionSize >= sectionEntry) {
        for (quint32 i = 0; i < sectionCount && r.ok(); ++i) {
            const quint64 s = sectionTable + quint64(i) * sectionSize;
            if (!r.has(s, wide ? 0x38 : 0x28))
                break; // a cut-off table: the areas named so far still count
            if (r.u32(s + 4) != kSectionNote)
                continue;
            add({word(s + (wide ? 0x18 : 0x10)), word(s + (wide ? 0x20 : 0x14)), word(s + (wide ? 0x30 : 0x20))});
        }
    }

    constexpr quint32 kSegmentNote = 4;
    const quint64 segmentTable = word(wide ? 0x20 : 0x1C);
    const quint32 segmentSize = r.u16(wide ? 0x36 : 0x2A);
    const quint32 segmentCount = r.u16(wide ? 0x38 : 0x2C);
    const quint32 segmentEntry = wide ? 0x38 : 0x20;
    if (segmentTable != 0 && segmentSize >= segmentEntry) {
        for (quint32 i = 0; i < segmentCount && r.ok(); ++i) {
            const quint64 p = segmentTable + quint64(i) * segmentSize;
            if (!r.has(p, wide ? 0x38 : 0x20))
                break;
            if (r.u32(p) != kSegmentNote)
                continue;
            add({word(p + (wide ? 0x08 : 0x04)), word(p + (wide ? 0x20 : 0x10)), word(p + (wide ? 0x30 : 0x1C))});
        }
    }

    // Areas that overlap without being equal can still make the walks add up: all of them
    // together may step over twice the image (sections and segments over the same notes).
    quint64 budget = 2 * quint64(image.size());
    for (const NoteArea &area : areas) {
        if (auto v = versionNote(r, area, budget))
            return v;
        if (budget == 0)
            break;
    }
    return std::nullopt;
}

std::optional<Numbers> peVersion(const BinaryReader &r)
{
    if (r.u16(0) != 0x5A4D) // "MZ"
        return std::nullopt;
    const quint64 pe = r.u32(0x3C);
    if (r.u32(pe) != 0x00004550) // "PE\0\0"
        return std::nullopt;
    const quint64 coff = pe + 4;
    const quint32 sectionCount = r.u16(coff + 2);
    const quint32 optionalSize = r.u16(coff + 16);
    const quint64 optional = coff + 20;
    quint64 directoryCountAt = 0;
    quint64 directoriesAt = 0;
    switch (r.u16(optional)) {
    case 0x10B: // PE32
        directoryCountAt = 92;
        directoriesAt = 96;
        break;
    case 0x20B: // PE32+
        directoryCountAt = 108;
        directoriesAt = 112;
        break;
    default:
        return std::nullopt;
    }
    constexpr quint32 kResourceDirectory = 2;
    if (r.u32(optional + directoryCountAt) <= kResourceDirectory
        || directoriesAt + (kResourceDirectory + 1) * 8 > optionalSize)
        return std::nullopt;
    const quint32 resourceRva = r.u32(optional + directoriesAt + kResourceDirectory * 8);
    if (!r.ok() || resourceRva == 0)
        return std::nullopt;

    // File offset of an address of the loaded image, when the file holds length bytes there.
    const quint64 sections = optional + optionalSize;
    auto fileOffset = [&](quint32 rva, quint32 length) -> std::optional<quint64> {
        for (quint32 i = 0; i < sectionCount; ++i) {
            const quint64 s = sections + quint64(i) * 40;
            const quint32 address = r.u32(s + 12);
            const quint32 rawSize = r.u32(s + 16);
            const quint32 rawPointer = r.u32(s + 20);
            if (!r.ok())
                return std::nullopt;
            if (rva >= address && quint64(rva) - address + length <= rawSize)
                return quint64(rawPointer) + (rva - address);
        }
        return std::nullopt;
    };

    const auto root = fileOffset(resourceRva, 16);
    if (!root)
        return std::nullopt;
    // Three levels: type RT_VERSION, then the first name, then the first language.
    const auto type = resourceEntry(r, *root, kRtVersion);
    if (!type || !(*type & kSubdirectoryFlag))
        return std::nullopt;
    const auto name = resourceEntry(r, *root + (*type & ~kSubdirectoryFlag), std::nullopt);
    if (!name || !(*name & kSubdirectoryFlag))
        return std::nullopt;
    const auto language = resourceEntry(r, *root + (*name & ~kSubdirectoryFlag), std::nullopt);
    if (!language || (*language & kSubdirectoryFlag))
        return std::nullopt;
    const quint64 dataEntry = *root + *language;
    const quint32 dataRva = r.u32(dataEntry);
    const quint32 dataSize = r.u32(dataEntry + 4);
    if (!r.ok())
        return std::nullopt;
    const auto data = fileOffset(dataRva, dataSize);
    if (!data)
        return std::nullopt;
    return fixedFileVersion(r, *data, dataSize);
}

} // namespace

std::optional<Numbers> fromPe(QByteArrayView image, quint64 *bytesRead)
{
    const BinaryReader r(image);
    const auto version = peVersion(r);
    if (bytesRead)
        *bytesRead = r.bytesRead();
    return version;
}

std::optional<Numbers> fromElf(QByteArrayView image, quint64 *bytesRead)
{
    BinaryReader r(image);
    const auto version = elfVersion(r, image);
    if (bytesRead)
        *bytesRead = r.bytesRead();
    return version;
}

std::optional<Numbers> fromImage(QByteArrayView image, quint64 *bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (image.startsWith(QByteArrayView("MZ")))
        return fromPe(image, bytesRead);
    if (image.startsWith(QByteArrayView("\x7F" "ELF")))
        return fromElf(image, bytesRead);
    return std::nullopt;
}

QString text(const Numbers &version)
{
    QStringList parts;
    for (quint32 n : version)
        parts << QString::number(n);
    return parts.join(QLatin1Char('.'));
}

std::optional<Numbers> numbersOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    std::optional<Numbers> version;
    if (uchar *mapped = size > 0 ? file.map(0, size) : nullptr) {
        version = fromImage(QByteArrayView(reinterpret_cast<const char *>(mapped), size));
        file.unmap(mapped);
    } else {
        version = fromImage(file.readAll());
    }
    return version;
}

QString ofFile(const QString &path)
{
    const auto version = numbersOfFile(path);
    return version ? text(*version) : QString();
}

} // namespace FileVersion
