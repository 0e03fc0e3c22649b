#pragma once

#include "platform/RecordSet.h"

#include <QByteArray>

// A record set as UTF-8 JSON for people looking into packets:
//     {"fields": [{"name": "USER_ID", "fieldtype": "string", "width": 20}, …],
//      "records": [{"USER_ID": "s01", "NType": 1, "LImage": "<Base64>", "LText": null}, …]}
// Fields and values keep the field-list order; integers are numbers, texts (memos included)
// strings, binary values Base64 strings, and null is null.
namespace PacketJson {

QByteArray dump(const RecordSet &set);

} // namespace PacketJson
