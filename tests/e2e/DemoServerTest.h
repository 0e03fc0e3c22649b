#pragma once

// The program against the stand-in course server with its demo data: what the end-to-end
// tests share.

#include "CourseServer.h"
#include "CourseStore.h"
#include "DemoData.h"
#include "TestSupport.h"
#include "app/TfrmMain.h"
#include "manuscript/TfmeEditor.h"
#include "net/ServerConfig.h"
#include "platform/DataPacket.h"
#include "records/AnswerSheet.h"
#include "net/TfrmProBar.h"
#include "platform/Cp949.h"
#include "platform/Dialogs.h"
#include "teacher/TfmeTeacher.h"

#include <QLabel>
#include <QProgressBar>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// What the current progress window showed at one moment.
struct ProgressSeen {
    bool visible = false;
    bool busy = false; // a busy bar (no known size)
    QString state;     // its line of what is going on
};

// The texts of a saved grid answer's cells (columns 1 … 21) in reading order, blanks left out.
inline QString gridStream(const AnswerSheet::GridCells &cells)
{
    QString text;
    for (int r = 0; r < cells.rowCount(); ++r)
        for (int c = 1; c <= 21; ++c)
            text += cells.cell(r, c).trimmed();
    return text;
}

// The same of an answer packet as the server stored it.
inline QString storedGridStream(const QByteArray &packet)
{
    RecordSet sheet = DataPacket::read(packet);
    sheet.first();
    return gridStream(AnswerSheet::gridFromSheet(sheet));
}

inline ProgressSeen lookAtProgress()
{
    ProgressSeen seen;
    TfrmProBar *p = TfrmProBar::current();
    seen.visible = p && p->isVisible();
    seen.busy = p && p->probar->minimum() == 0 && p->probar->maximum() == 0;
    const auto *label = p ? p->findChild<QLabel *>(QStringLiteral("lblState")) : nullptr;
    seen.state = label ? label->text() : QString();
    return seen;
}

class DemoServerTest : public ::testing::Test {
protected:
    DemoServerTest()
        : store(":memory:")
        , server(store)
    {
        DemoData::seed(store);
        server.start();
        useServer();
    }

    // The program reads its server address beside itself when its window is made; the tests
    // point it at the stand-in server afterwards, whatever a demo left there.
    void useServer() { ServerConfig::setBaseUrl(server.baseUrl()); }

    QString answerUrl(const char *pupil) const { return server.baseUrl() + CourseServer::answerPath(pupil); }
    QString correctionUrl(const char *pupil) const { return server.baseUrl() + CourseServer::correctionPath(pupil); }

    // A launch file of these fields (code page 949, 0x03 between fields) in the test's folder.
    QString write(const QStringList &fields)
    {
        const QString path = dir.filePath(QStringLiteral("launch-%1.txt").arg(++launches));
        testsupport::writeFile(path, Cp949::encode(fields.join(QChar(0x03))));
        return path;
    }

public:
    static TfmeEditor *editorOf(TfrmMain &w) { return qobject_cast<TfmeEditor *>(w.FEditor.data()); }
    static TfmeTeacher *teacherOf(TfrmMain &w) { return qobject_cast<TfmeTeacher *>(w.FTeacher.data()); }

protected:
    QTemporaryDir dir;
    int launches = 0;
    RecordingDialogs dialogs;
    CourseStore store;
    CourseServer server;
};
