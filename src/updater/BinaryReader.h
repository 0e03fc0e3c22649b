#pragma once

#include <QByteArrayView>
#include <QtEndian>

// Bounds-checked reads of little- or big-endian numbers from the bytes of a file that came
// from outside. A read past the end gives 0 and marks the reader as failed, so a parser can
// walk a damaged file without ever touching memory outside it and check ok() where it matters.
// The reader counts the bytes it hands out: the work a parser did on a file, whatever the file
// makes it do.
class BinaryReader {
public:
    explicit BinaryReader(QByteArrayView bytes, bool bigEndian = false)
        : m_bytes(bytes), m_bigEndian(bigEndian) {}

    qsizetype size() const { return m_bytes.size(); }
    bool ok() const { return m_ok; }
    quint64 bytesRead() const { return m_bytesRead; }
    void setBigEndian(bool big) { m_bigEndian = big; }

    // True when [offset, offset + length) lies inside the bytes.
    bool has(quint64 offset, quint64 length) const
    {
        const auto n = static_cast<quint64>(m_bytes.size());
        return offset <= n && length <= n - offset;
    }

    quint8 u8(quint64 offset) const { return read<quint8>(offset); }
    quint16 u16(quint64 offset) const { return read<quint16>(offset); }
    quint32 u32(quint64 offset) const { return read<quint32>(offset); }
    quint64 u64(quint64 offset) const { return read<quint64>(offset); }

    // The bytes at [offset, offset + length), or an empty view (and a failed reader) outside.
    QByteArrayView view(quint64 offset, quint64 length) const
    {
        if (!has(offset, length)) {
            m_ok = false;
            return {};
        }
        m_bytesRead += length;
        return m_bytes.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(length));
    }

private:
    template <typename T>
    T read(quint64 offset) const
    {
        if (!has(offset, sizeof(T))) {
            m_ok = false;
            return 0;
        }
        m_bytesRead += sizeof(T);
        const char *p = m_bytes.data() + offset;
        return m_bigEndian ? qFromBigEndian<T>(p) : qFromLittleEndian<T>(p);
    }

    QByteArrayView m_bytes;
    bool m_bigEndian;
    mutable bool m_ok = true;
    mutable quint64 m_bytesRead = 0;
};
