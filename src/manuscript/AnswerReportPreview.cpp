// The answer print's preview window: the one part of the answer print that needs widgets.
#include "manuscript/AnswerReport.h"

#include "platform/ReportPreview.h"

void AnswerReport::preview(QWidget *parent) const
{
    ReportPreview::show(Report, parent);
}
