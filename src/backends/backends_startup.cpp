#include "backends/backends_startup.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "backends/d2d_canvas.h"
#include "backends/d2d_fonts.h"
#include "backends/d2d_helper.h"
#include "backends/gdi_canvas.h"
#include "backends/gp_canvas.h"
#include "canvas/canvas_startup.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/rtl/rtl_startup.h"

namespace ht {

Boolean HtIsLibrary = false;

namespace {
constinit TLayerLifetime gBackends;
// The default this layer set at start-up, taken back at shut-down when nobody replaced it.
constinit THtCanvasClass gOwnDefault = nullptr;
}  // namespace

TCanvasSetting ParseCanvasSetting(const std::string& Value, std::string& Error) {
  Error.clear();
  size_t first = 0, last = Value.size();
  while (first < last && std::isspace(static_cast<unsigned char>(Value[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(Value[last - 1]))) --last;
  std::string v;
  for (size_t i = first; i < last; ++i) v += char(std::tolower(static_cast<unsigned char>(Value[i])));
  if (v.empty()) return csFollowRule;
  if (v == "gp") return csGP;
  if (v == "gdi") return csGDI;
  if (v == "d2d") return csD2D;
  // The value may be anything the environment holds: only a short, printable excerpt goes into the message.
  std::string shown;
  for (size_t i = first; i < last && shown.size() < 40; ++i)
    shown += std::isprint(static_cast<unsigned char>(Value[i])) ? Value[i] : '?';
  Error = "TAMBERLOOK_CANVAS=\"" + shown + "\" is not gp, gdi or d2d; the default canvas is chosen as without it";
  return csFollowRule;
}

TCanvasSetting ChooseDefaultCanvas(TCanvasSetting Setting, Boolean IsLibrary, Boolean DirectXUp) {
  switch (Setting) {
    case csGP:
    case csGDI:
      return Setting;
    case csD2D:
      return DirectXUp ? csD2D : csGP;
    case csFollowRule:
      break;
  }
  return DirectXUp && !IsLibrary ? csD2D : csGP;
}

Boolean RegisterDXCanvas() {
  try {
    if (!THtCanvasDX::IsDirectXSupported()) return false;
    (void)DefaultTypography();
    HtDefaultCanvasClass = THtCanvasDX::ClassRef();
    return true;
  } catch (const std::exception&) {
    // Whatever failed leaves the default as it was.
    return false;
  }
}

// The back-ends come up in a fixed order: the GDI+ canvas first, which becomes the default canvas class unless one
// was registered already, then the GDI canvas, which only sets its own class variable, then the Direct2D canvas,
// which takes over the default by the rule above. Programs start the back-ends before anything registers the test
// canvas, so that the test canvas is the default only where it is asked for.
void BackendsStartup() {
  gBackends.Startup([] {
    CanvasStartup();
    gfx::GfxStartup();
    const char* value = std::getenv("TAMBERLOOK_CANVAS");
    std::string error;
    const TCanvasSetting setting = ParseCanvasSetting(value ? value : "", error);
    if (!error.empty()) std::fprintf(stderr, "tamberlook: %s\n", error.c_str());
    // A class the host registered before the back-ends came up stays the default unless the setting names one.
    const Boolean hostDefault = HtDefaultCanvasClass != nullptr;
    if (!HtDefaultCanvasClass) HtDefaultCanvasClass = THtCanvasGP::ClassRef();
    // The GDI canvas is there for printing; it is the default only when the setting names it.
    HtGDICanvasClass = THtCanvasGDI::ClassRef();
    if (hostDefault && setting == csFollowRule) return;
    // Direct2D is brought up only when it may become the default: a library host or another named back-end leaves
    // it to the first canvas that asks for it.
    const Boolean mayUseDX = setting == csD2D || (setting == csFollowRule && !HtIsLibrary);
    const TCanvasSetting choice = ChooseDefaultCanvas(setting, HtIsLibrary, mayUseDX && RegisterDXCanvas());
    if (choice == csGP) HtDefaultCanvasClass = THtCanvasGP::ClassRef();
    if (choice == csGDI) HtDefaultCanvasClass = THtCanvasGDI::ClassRef();
    gOwnDefault = HtDefaultCanvasClass;
  });
}

void BackendsShutdown() {
  gBackends.Shutdown([] {
    if (HtDefaultCanvasClass == gOwnDefault &&
        (gOwnDefault == THtCanvasGP::ClassRef() || gOwnDefault == THtCanvasGDI::ClassRef() ||
         gOwnDefault == THtCanvasDX::ClassRef()))
      HtDefaultCanvasClass = nullptr;
    gOwnDefault = nullptr;
    FreeD2DHelper();
    if (HtGDICanvasClass == THtCanvasGDI::ClassRef()) HtGDICanvasClass = nullptr;
    gfx::GfxShutdown();
    CanvasShutdown();
  });
}

}  // namespace ht
