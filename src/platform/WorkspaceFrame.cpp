#include "WorkspaceFrame.h"
