// The classic look of check boxes and radio buttons (there are no visual styles on this platform): transparent
// 32-bit bitmaps of the size given, with the drawn pixels opaque. Shared by the back-ends that compose them.
#pragma once

#include "platform/gfx/surface.h"
#include "platform/rtl/types.h"

namespace ht {

// Sides from 1 to 4096; other sizes give an empty surface.
gfx::TGfxSurface ClassicCheckBitmap(Integer Width, Integer Height, Boolean Checked, Boolean Active, Boolean HOver,
                                    Boolean Disabled);
gfx::TGfxSurface ClassicRadioBitmap(Integer Width, Integer Height, Boolean Checked, Boolean Active, Boolean HOver,
                                    Boolean Disabled);
// A push button has no checked state.
gfx::TGfxSurface ClassicButtonBitmap(Integer Width, Integer Height, Boolean Active, Boolean HOver, Boolean Disabled);

}  // namespace ht
