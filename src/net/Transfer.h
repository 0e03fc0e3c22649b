#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>

class MultipartForm;

// Posts the form to ClientIfURL and returns the reply body as text (code page 949), with the
// progress window "전송중입니다." while it runs. Raises MaruError on a transport failure or an
// HTTP status outside 2xx; the progress window is hidden in every case.
QString PostForm(const MultipartForm &form);

// Fetches url into stream (emptied first) with the progress window "수신중입니다." and sets
// the stream's position back to 0. Raises like PostForm.
void DownloadTo(const QString &url, QBuffer &stream);

// The same download, returning the bytes.
QByteArray DownloadBytes(const QString &url);
