#include "css/css_canvas_types.h"

namespace ht {

HT_DEFINE_CLASS(TBaseHtImage)

}  // namespace ht
