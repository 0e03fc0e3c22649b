#include "net/ReplyText.h"

#include "platform/Cp949.h"
#include "platform/TextTrim.h"

ReplyText ReplyText::parse(const QString &text)
{
    ReplyText r;
    r.text = text;
    r.status = text.left(3);
    if (text.size() < 4)
        return r; // a short reply is passed on as it is
    const qsizetype etx = text.indexOf(QChar(0x03));
    if (etx < 0) {
        r.message = text.mid(4);
    } else {
        r.hasValue = true;
        r.message = etx > 4 ? text.mid(4, etx - 4) : QString();
        r.value = trimControl(text.mid(etx + 1));
    }
    return r;
}

QString ReplyText::nextLectureKey(const QString &currentKey) const
{
    QString key;
    if (hasValue)
        key = value;
    else if (accepted())
        key = trimControl(text.mid(4));
    return key.isEmpty() ? currentKey : key;
}

ReplyText ReplyText::fromBytes(const QByteArray &body)
{
    return parse(Cp949::decode(body));
}
