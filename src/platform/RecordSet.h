#pragma once

#include "platform/FieldDefs.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>
#include <variant>
#include <vector>

// An in-memory record set: a field list and records of values, a current record and walking
// in order, an index on one field with a range on one exact key, copying between sets and a
// small change log (what was inserted, modified or deleted since the last fold).
//
// Walking:
//     for (rs.first(); !rs.eof(); rs.next())
//         use(rs.field("PAGE").asText());
// Appending:
//     rs.append();
//     rs.field("NType").setInteger(1);
//     rs.post();
// Values change at once; post() ends the edit of the current record.
//
// Texts are held as code-page-949 bytes, the form they travel in; a text longer than a
// "string" field's width is cut when it is set, never in the middle of a double-byte
// character. Failures (an unknown field, a text that is not a number, an integer out of a
// field's range, a value set without a current record) raise MaruError. Without a current
// record (an empty set) fields read as null.
class RecordSet {
public:
    // A value: null, an integer (integer fields) or bytes (everything else).
    using Value = std::variant<std::monostate, qint64, QByteArray>;

    enum class RowState : quint8 { Unmodified, Inserted, Modified };

    // A stored record as serialisers see it: its values, one per field, in field order. The
    // values are the set's own: they stay valid until the set's records change.
    struct StoredRecord {
        std::span<const Value> values;
        quint64 id = 0;
        RowState state = RowState::Unmodified;
    };

    class Field;

    RecordSet() = default;
    explicit RecordSet(QList<FieldDef> fields);

    // --- field list ---
    const QList<FieldDef> &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    // Replaces the definition; all records go, and so do the index and the range.
    void setFields(QList<FieldDef> fields);
    // -1 when there is no such field (names compared without regard to case).
    int fieldIndex(QStringView name) const;
    // Like fieldIndex, but raises MaruError naming the field when it is missing.
    int fieldNo(QStringView name) const;

    Field field(QStringView name);
    Field field(int index);
    const Field field(QStringView name) const;
    const Field field(int index) const;

    // --- records as walked (the range applied, in index order when an index is set) ---
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    // Position of the current record among the walked ones, -1 when there is none.
    int recNo() const;
    void moveTo(int position);
    bool hasCurrent() const { return m_cur >= 0; }

    // Adds an empty record at the end and makes it current.
    void append();
    // Ends the edit of the current record (its values are already in place).
    void post();
    // Deletes the current record; the record after it becomes current (or the one before,
    // when it was the last one walked, and eof() is then true).
    void deleteRecord();
    // Removes every record (the range and the index stay).
    void emptyDataSet();

    // --- index and range ---
    // Walks the records ordered by the field's value (texts as bytes, so "PAGE10" comes
    // before "PAGE2"; records with equal keys keep their order). An empty name removes it.
    void setIndexField(const QString &name);
    QString indexField() const;
    // Limits walking to the records whose indexed field equals key exactly.
    void setRange(const QString &key);
    void cancelRange();
    bool hasRange() const { return m_rangeActive; }

    // --- copies and changes ---
    // Makes this set a copy of other's definition and records (states included). The index
    // stays when the new definition has its field; the range is lifted; the first record
    // becomes current.
    void copyFrom(const RecordSet &other);
    // Records inserted, modified or deleted since the last fold.
    int changeCount() const;
    // Folds all pending changes into the data: every record becomes plain, unchanged data.
    void mergeChangeLog();

    // --- whole-set access for serialisers, in stored order (no range, no index) ---
    int storedCount() const { return int(m_records.size()); }
    StoredRecord storedRecord(int i) const
    {
        const Row &r = m_records[size_t(i)];
        return {std::span<const Value>(m_cells.data() + r.cells, size_t(m_fields.size())), r.id, r.state};
    }
    // Appends a record of plain data; values must match the field list in size and kind.
    void appendStored(std::vector<Value> values);
    // Appends count records of plain data, the values of each (fieldCount() of them) in turn
    // in cells.
    void appendStoredBlock(std::vector<Value> cells, int count);
    void reserveStored(int count) { m_records.reserve(size_t(count)); }
    // Keeps bytes that stored values refer to without owning them (QByteArray::fromRawData),
    // as a reader of packets makes them, for as long as the set (or a copy of it) has records.
    // Such a value is valid while the set lives: a value taken from storedRecord() to be kept
    // longer must be copied (Field::asBytes() always hands out a copy of its own).
    void keepBytes(const QByteArray &bytes) { m_kept.append(bytes); }

    // Code-page-949 bytes of text cut to at most maxBytes without splitting a double-byte
    // character.
    static QByteArray truncateBytes(const QByteArray &bytes, int maxBytes);
    // A decimal integer (optional sign, surrounding blanks allowed); nothing when the text
    // is not one or does not fit in 64 bits.
    static std::optional<qint64> parseInteger(QByteArrayView text);
    // Text to the bytes a value holds for the field and back (code page 949, or UTF-16LE
    // for wide-text fields of other writers).
    static QByteArray textToBytes(const FieldDef &def, const QString &text);
    static QString bytesToText(const FieldDef &def, const QByteArray &bytes);

private:
    friend class Field;
    const Value &currentValue(int field) const;
    void setCurrentValue(int field, Value value);
    void markDirty() const { m_viewDirty = true; }
    void ensureView() const;
    int viewSize() const;
    int physicalAt(int position) const;
    void setPosition(int position);

    // A record: where its values begin in m_cells (fieldCount() of them), its identity and state.
    struct Row {
        size_t cells = 0;
        quint64 id = 0;
        RowState state = RowState::Unmodified;
    };
    size_t newCells();
    Value *cellsOf(const Row &r) { return m_cells.data() + r.cells; }
    const Value *cellsOf(const Row &r) const { return m_cells.data() + r.cells; }

    QList<FieldDef> m_fields;
    std::vector<Row> m_records;
    // The values of all records in one block, a record's values side by side; the places of
    // deleted records are null and taken again by the next records appended.
    std::vector<Value> m_cells;
    std::vector<size_t> m_freeCells;
    QList<QByteArray> m_kept; // what values of m_records may refer to (see keepBytes)
    quint64 m_nextId = 1;
    int m_deletedCount = 0;

    int m_indexField = -1;
    bool m_rangeActive = false;
    QByteArray m_rangeKey;

    int m_cur = -1; // physical index of the current record
    bool m_eof = true;
    bool m_bof = true;

    // Walking order when an index or range is set.
    mutable std::vector<int> m_view;
    mutable bool m_viewDirty = true;
    mutable int m_pos = -1;
};

// A field of the current record of a set. One taken from a const set only reads; its setters
// raise MaruError.
class RecordSet::Field {
public:
    const FieldDef &def() const { return m_set->m_fields[m_index]; }
    int index() const { return m_index; }

    bool isNull() const;
    // Text: integers in decimal, bytes decoded from code page 949; "" when null.
    QString asText() const;
    // Integer: integer fields as they are, text parsed as a decimal number; 0 when null.
    // Raises MaruError when the text is not a number.
    qint64 asInteger() const;
    // Bytes: binary fields as they are, texts as code-page-949 bytes; empty when null.
    QByteArray asBytes() const;

    void setText(const QString &text);
    void setInteger(qint64 value);
    void setBytes(const QByteArray &bytes);
    void clear();

private:
    friend class RecordSet;
    Field(RecordSet *set, int index) : m_set(set), m_index(index) {}
    Field(const RecordSet *set, int index) : m_set(const_cast<RecordSet *>(set)), m_index(index), m_readOnly(true) {}
    RecordSet *writable() const;
    RecordSet *m_set;
    int m_index;
    bool m_readOnly = false; // taken from a const set: reading only

};
