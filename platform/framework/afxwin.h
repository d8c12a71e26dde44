// The application framework: the application object, windows and dialogs
// with static message maps, the paint context, the busy pointer, and the
// lookups of the running program.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/gdi.h"
#include "platform/framework/dialog.h"
#include "platform/framework/msgmap.h"
#include "platform/framework/paintdc.h"
#include "platform/framework/winapp.h"
#include "platform/framework/wnd.h"
#include "platform/window/winuser.h"
