#pragma once

#include <QString>
#include <QStringView>

// What typing in insert mode must keep: the text read in cell order afterwards is the text
// before with what was typed put in somewhere as one piece (nothing lost, nothing moved).
// Shared by the property test and the fuzz target.
inline bool insertedAsOnePiece(const QString &before, const QString &piece, const QString &now)
{
    if (now.size() != before.size() + piece.size())
        return false;
    for (qsizetype k = 0; k <= before.size(); ++k) {
        if (QStringView(now).left(k) != QStringView(before).left(k))
            return false;
        if (QStringView(now).mid(k, piece.size()) == piece
            && QStringView(now).mid(k + piece.size()) == QStringView(before).mid(k))
            return true;
    }
    return false;
}
