/*
 * Pairs each start with its mirror: the tag classes are set up after the canvas layer starts and
 * freed before it stops.
 */
#include "mathml/mathml_startup.h"

#include "canvas/canvas_startup.h"
#include "mathml/math_element.h"
#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {
constinit TLayerLifetime gMathml;
}

void MathmlStartup() {
  gMathml.Startup([] {
    CanvasStartup();
    InitMathElementClasses();
  });
}

void MathmlShutdown() {
  gMathml.Shutdown([] {
    FreeMathElementClasses();
    CanvasShutdown();
  });
}

}  // namespace ht
