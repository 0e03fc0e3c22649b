#pragma once

#include "platform/RecordSet.h"

#include <QByteArray>
#include <QByteArrayView>

// The XML data-packet form of record sets, the form in which answers and corrections travel.
//
// write() produces
//     <?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>
//     <FIELD attrname=".." fieldtype=".." [SUBTYPE=".."] [WIDTH=".."]/>…</FIELDS></METADATA>
//     <ROWDATA><ROW name="value" …/>…</ROWDATA></DATAPACKET>
// (on one line): integers in decimal, "string" values as their code-page-949 bytes, "bin.hex"
// values as standard Base64, one attribute per non-null value, and in attribute values
// < > & ' " CR LF TAB and backslash as character references. Wide texts of other writers
// ("string.uni") are written with every character beyond ASCII as a character reference, so
// none is lost. The stored records are written in stored order, whatever the index or range;
// a written packet holds no change history.
//
// read() accepts that form and what other writers of the same format produce: a UTF-8
// declaration or byte order mark (texts are then converted to code page 949), PARAMS with
// any attributes, FIELD attributes the system does not use, field types it does not use
// itself (kept as text, or as bytes for "bin.hex"; wide texts, "string.uni" and "bin.hex"
// memos of subtype "WideText", as UTF-16LE with every character), and packets that still
// carry a change log (see DataPacket.cpp). Malformed input raises one MaruError naming what is wrong and
// where (line and column); nothing is allocated beyond a small multiple of the input's size.
namespace DataPacket {

QByteArray write(const RecordSet &set);

// Replaces the definition and the records of `into`; on error `into` is left as it was.
// Texts that stand in the packet as they are are not copied: the set keeps the packet's
// bytes and its values refer to them (see RecordSet::keepBytes). A QByteArray is kept as it
// is, shared; the bytes a view shows are copied first.
void read(const QByteArray &packet, RecordSet &into);
RecordSet read(const QByteArray &packet);
void read(QByteArrayView packet, RecordSet &into);
RecordSet read(QByteArrayView packet);

} // namespace DataPacket
