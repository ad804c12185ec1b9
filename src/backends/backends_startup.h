// Start-up and shut-down of the back-ends layer (reference-counted; the canvas layer and the graphics layer are
// started first), and the choice of the process's default canvas class.
#pragma once

#include <string>

#include "platform/rtl/types.h"

namespace ht {

// The host runs as a library inside another program: the Direct2D canvas does not make itself the default there.
// Set before BackendsStartup.
extern Boolean HtIsLibrary;

// What the setting TAMBERLOOK_CANVAS asks for.
enum TCanvasSetting { csFollowRule, csGP, csGDI, csD2D };

// The setting's value read: "gp", "gdi" or "d2d" in any case, surrounding blanks ignored; empty follows the rule.
// Another value follows the rule too, and Error says why (empty otherwise).
TCanvasSetting ParseCanvasSetting(const std::string& Value, std::string& Error);

// Which back-end becomes the default: the setting's when it names one (Direct2D only when it came up, else GDI+),
// otherwise Direct2D when it came up and the host is not a library, else GDI+.
TCanvasSetting ChooseDefaultCanvas(TCanvasSetting Setting, Boolean IsLibrary, Boolean DirectXUp);

// Brings the Direct2D back-end up and makes THtCanvasDX the default canvas class; nothing when it cannot come up
// (the default stays as it was). Never raises. True when the Direct2D canvas is available.
Boolean RegisterDXCanvas();

// The back-ends in order: the GDI+ canvas (the default when none is registered), the GDI canvas (HtGDICanvasClass,
// for printing), then the Direct2D canvas under the rule of ChooseDefaultCanvas, with TAMBERLOOK_CANVAS read once
// here (a value it does not know is reported on standard error and the rule applies).
void BackendsStartup();
void BackendsShutdown();

}  // namespace ht
