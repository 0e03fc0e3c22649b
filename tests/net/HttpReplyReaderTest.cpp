#include "net/HttpReplyReader.h"

#include <gtest/gtest.h>

namespace {

struct Outcome {
    bool complete = false;
    bool failed = false;
    int status = 0;
    QByteArray body;
};

// Feeds the reply in pieces of `piece` bytes (0: all at once), then the close when asked.
Outcome read(const QByteArray &reply, qsizetype piece, bool close)
{
    Outcome out;
    HttpReplyReader reader([&](const char *data, qsizetype size) { out.body.append(data, size); });
    if (piece == 0) {
        reader.feed(reply);
    } else {
        for (qsizetype at = 0; at < reply.size(); at += piece)
            reader.feed(reply.mid(at, piece));
    }
    if (close)
        reader.closed();
    out.complete = reader.complete();
    out.failed = reader.failed();
    out.status = reader.status();
    return out;
}

} // namespace

// Every reply is read the same whichever way its bytes are split on the way.
TEST(HttpReplyReader, ReadsEveryKindOfBodyHoweverItArrives)
{
    struct Case {
        const char *what;
        QByteArray reply;
        bool close;      // the connection ends after these bytes
        bool complete;   // a whole reply
        bool failed;     // no reply can be made of it
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n200 ok", false, true, false, 200, "200 ok"},
        {"length, bytes after the reply ignored", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA", false, true,
         false, 200, "ok"},
        {"until the close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n200 saved\x03KEY", true, true, false, 200,
         "200 saved\x03KEY"},
        {"until the close, not yet closed", "HTTP/1.1 200 OK\r\n\r\nsome", false, false, false, 200, "some"},
        {"HTTP/1.0 without a length", "HTTP/1.0 200 OK\r\n\r\nold", true, true, false, 200, "old"},
        {"chunked, extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\n200 \r\nA\r\nsaved\x03KEY1\r\n0\r\nX-T: 1\r\n\r\n",
         false, true, false, 200, "200 saved\x03KEY1"},
        {"chunked wins over a length", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
         false, true, false, 200, "ok"},
        {"interim replies passed over", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         false, true, false, 200, "ok"},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", false, true, false, 200, "ok"},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, true, false, 204, ""},
        {"an error status is still a reply", "HTTP/1.1 500 Internal\r\nContent-Length: 4\r\n\r\noops", false, true, false,
         500, "oops"},
        {"no reason phrase", "HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n", false, true, false, 200, ""},
        {"closed before the head", "HTTP/1.1 200 OK\r\nContent-Le", true, false, true, 0, ""},
        {"closed before the length was reached", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", true, false, true,
         200, "short"},
        {"closed in the middle of the chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", true, false,
         true, 200, "ab"},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, false, true, 0, ""},
        {"two lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok", false, false,
         true, 200, ""},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, false, true, 200, ""},
        {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, false,
         true, 200, ""},
        {"a chunk longer than announced", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n", false,
         false, true, 200, "a"},
        {"a header line without a colon", "HTTP/1.1 200 OK\r\nnonsense\r\n\r\n", false, false, true, 0, ""},
        {"switching protocols", "HTTP/1.1 101 Switching Protocols\r\n\r\n", false, false, true, 0, ""},
    };
    for (const Case &c : cases) {
        for (qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(3), qsizetype(7)}) {
            SCOPED_TRACE(testing::Message() << c.what << ", pieces of " << piece);
            const Outcome out = read(c.reply, piece, c.close);
            EXPECT_EQ(out.complete, c.complete);
            EXPECT_EQ(out.failed, c.failed);
            EXPECT_EQ(out.status, c.status);
            EXPECT_EQ(out.body, c.body);
        }
    }
}

// A server that sends an endless head, or an endless chunk-size line, does not make the
// reader hold it all.
TEST(HttpReplyReader, EndlessHeadsAndLinesAreRefused)
{
    struct Case {
        const char *what;
        QByteArray start;
        QByteArray repeated;
    };
    const Case cases[] = {
        {"endless header", "HTTP/1.1 200 OK\r\nX-Long: ", "a"},
        {"endless header lines", "HTTP/1.1 200 OK\r\n", "X: y\r\n"},
        {"endless chunk-size line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HttpReplyReader reader([](const char *, qsizetype) {});
        reader.feed(c.start);
        const QByteArray block = c.repeated.repeated(4096 / c.repeated.size() + 1);
        for (int i = 0; i < 1000 && !reader.failed(); ++i)
            reader.feed(block);
        EXPECT_TRUE(reader.failed());
    }
}
