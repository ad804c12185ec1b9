// Errors of the graphics layer: pictures that cannot be decoded or exceed the limits, font data that is not a
// font, surfaces that cannot be allocated.
#pragma once

#include "platform/rtl/exceptions.h"

namespace ht::gfx {

using ::ht::Exception;
HT_DECLARE_EXCEPTION(EGfxError, Exception)
HT_DECLARE_EXCEPTION(EGfxPictureError, EGfxError)

}  // namespace ht::gfx
