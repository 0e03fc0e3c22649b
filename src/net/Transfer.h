#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>

class MultipartForm;

// Posts the form to ClientIfURL and returns the reply body as text (code page 949), with the
// progress window "전송중입니다." while it runs. Raises MaruError on a transport failure or an
// HTTP status outside 2xx; the progress window is hidden in every case.
QString PostForm(const MultipartForm &form);
// The most the reply to a form may hold: a status, a message and a key.
inline constexpr qint64 kMaxFormReplyBytes = 64 * 1024;

// Fetches url into stream (emptied first) with the progress window "수신중입니다." and sets
// the stream's position back to 0. Raises like PostForm, and when the body grows past
// maxBytes (the transfer stops receiving there; 0: the transfer's own limit).
void DownloadTo(const QString &url, QBuffer &stream, qint64 maxBytes = 0);

// The same download, returning the bytes; contentType, when given, receives the reply's
// Content-Type header.
QByteArray DownloadBytes(const QString &url, qint64 maxBytes = 0, QByteArray *contentType = nullptr);

// Sends the request of a download that is about to be made, so that the reply travels while
// the program does other work (the start-up, before the window is made). The next
// DownloadTo / DownloadBytes takes it when it is of the same url, shows its progress and
// raises its errors as usual; of another url it drops it. Never raises.
// maxBytes as for the download: no more than that waits in memory before it is taken.
void PrefetchDownload(const QString &url, qint64 maxBytes = 0);
