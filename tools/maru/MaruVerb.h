#pragma once

#include "platform/MaruError.h"

#include <QStringList>
#include <functional>
#include <initializer_list>

// A verb of the maru tool. Define one in its own file:
//   static MaruVerb verb("packet", {{"packet dump FILE", "…"}, {"packet roundtrip IN OUT", "…"}}, run);
// The function gets the arguments after the verb and returns the exit code. It raises
// MaruUsage for a command line it cannot take, MaruError for anything else that fails.
//
// Exit codes of maru: 0 done, 1 failed (a file missing or unreadable, not a packet, not the
// kind of packet asked for, an output that cannot be written), 2 a wrong command line.
// Messages go to standard error, in Korean; usage asked for (--help) goes to standard output.
struct MaruVerb {
    struct Form {
        const char *synopsis; // "render ANSWER.xml --page N --out PAGE.png"
        const char *description; // what it does, in Korean (UTF-8)
    };
    using Run = std::function<int(const QStringList &args)>;
    MaruVerb(const char *name, std::initializer_list<Form> forms, Run run);

    const char *name;
    QList<Form> forms;
    Run run;

    // "사용법:" and the verb's forms with what they do.
    QString usage() const;

    static const QList<MaruVerb *> &all();
};

inline constexpr int kMaruFailed = 1;
inline constexpr int kMaruUsage = 2;

// A command line the verb cannot take; the message says what is wrong with it, and the verb's
// usage follows it.
class MaruUsage : public MaruError {
public:
    using MaruError::MaruError;
};

// Writes "maru: message" to stderr and returns the failure exit code 1.
int maruFail(const QString &message);

// Writes text to standard output as it is (UTF-8 on this system).
void maruOut(const QString &text);

// The format of an output file, from its name's extension (case aside): "png", "jpeg" (.jpg,
// .jpeg) or "pdf", where it is one of those allowed. Raises MaruUsage otherwise.
QByteArray outputFormat(const QString &path, const QList<QByteArray> &allowed);
