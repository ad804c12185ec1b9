/*
 * Defines the image element's class and maps the img tag to it.
 */
#include "document/image_element.h"

#include "document/html_global.h"

namespace ht {

HT_DEFINE_CLASS(TImageElement)

void RegisterImageElementClasses() { RegisterElementClass(u"img", TImageElement::ClassRef()); }

}  // namespace ht
