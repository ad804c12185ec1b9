// The platform's form controls, or their stand-ins while the controls are not in the tree yet.
#pragma once

#if __has_include("platform/ui/form_controls.h")
#include "platform/ui/form_controls.h"
#else
#include "document/form_controls_pending.h"
#define HT_FORM_CONTROLS_PENDING 1
#endif
