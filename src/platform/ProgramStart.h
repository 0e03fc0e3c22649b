#pragma once

#include "platform/Cp949.h"

#include <functional>

// What both programs do first, once the application object exists.
namespace ProgramStart {

// The name of the programs' desktop entry and icon ("kr.co.maruclass.maruclass").
QString desktopId();

// The Korean translations of Qt's own boxes and messages ("예", "확인", network errors),
// whatever the machine's language.
void installKoreanTranslations();

// The programs' icon (window icon, taskbar) and the desktop entry that names them.
void setProgramIcon();

// Whether texts in code page 949 can be read and written. When they cannot, the error box
// says so and the program must stop instead of reading and writing empty texts. `available`
// is the check (tests give their own).
bool textConverterReady(const std::function<bool()> &available = Cp949::available);

} // namespace ProgramStart
