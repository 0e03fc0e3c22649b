#include "platform/WorkspaceFrame.h"
