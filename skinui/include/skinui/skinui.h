// The skin window toolkit in one include: windows, paint manager, builder and controls.
#pragma once

#include "skinui/button.h"
#include "skinui/container.h"
#include "skinui/control.h"
#include "skinui/dialog_builder.h"
#include "skinui/edit.h"
#include "skinui/label.h"
#include "skinui/notify.h"
#include "skinui/paint_manager.h"
#include "skinui/progress.h"
#include "skinui/rich_edit.h"
#include "skinui/window_wnd.h"
