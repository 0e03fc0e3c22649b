#pragma once

#include <QImage>

// One sheet with every mark kind drawn in its own labelled box, by the board's own
// drawing code: kinds that show a text get a sample text, some a report point. The item's
// rectangle is outlined in light grey so the figure can be compared with it.
QImage renderMarksSheet();
