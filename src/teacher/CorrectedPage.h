#pragma once

#include "teacher/CorrectionRecords.h"

#include <QImage>
#include <QList>

#include <cstdint>

class QPainter;

// The colour of the correction board under and around a page: white.
inline constexpr std::int32_t kCorrectionBoardColor = 0xFFFFFF;

// A corrected page as the correction board shows it: the board colour, the answer's page
// picture, and every mark drawn by the mark drawing code in stored order (marks of a kind this
// program does not know are not drawn, as the board does not show them). The board, the
// thumbnail, both prints and the tools all paint a page through here.
void renderCorrectedPage(QPainter &painter, const QImage &page, const QList<MarkRecord> &marks,
                         std::int32_t boardColor = kCorrectionBoardColor);
// The marks alone, drawn as above over what the painter holds.
void paintMarks(QPainter &painter, const QList<MarkRecord> &marks);
// The same as a picture as large as the page picture.
QImage renderCorrectedPage(const QImage &page, const QList<MarkRecord> &marks,
                           std::int32_t boardColor = kCorrectionBoardColor);
