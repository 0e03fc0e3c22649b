#pragma once

#include <QByteArrayView>
#include <QStringList>
#include <functional>

// A verb of the maru tool. Define one in its own file:
//   static MaruVerb verb("packet", "packet dump FILE | packet roundtrip IN OUT", run);
// The function gets the arguments after the verb and returns the exit code:
// 0 success, 2 for any error (message on stderr).
struct MaruVerb {
    using Run = std::function<int(const QStringList &args)>;
    MaruVerb(const char *name, const char *usage, Run run);

    const char *name;
    const char *usage;
    Run run;

    static const QList<MaruVerb *> &all();
};

// Writes "maru: message" to stderr and returns the error exit code 2.
int maruFail(const QString &message);

// Writes an output file whole (platform/WholeFile.h): an old file of the same name stays as it
// was unless the new bytes are all on disk. Raises MaruError naming the file.
void writeOutput(const QString &path, QByteArrayView bytes);
// The picture as PNG, written as writeOutput does.
class QImage;
void writePng(const QString &path, const QImage &image);
