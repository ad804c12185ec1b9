#include "document/image_element.h"

namespace ht {

HT_DEFINE_CLASS(TImageElement)

}  // namespace ht
