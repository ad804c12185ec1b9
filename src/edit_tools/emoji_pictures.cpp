/*
 * Registers each picture of the table as a PNG resource, and removes it later by the same name and
 * type.
 */
#include "edit_tools/emoji_pictures.h"

#include <string_view>

#include "platform/rtl/embedded_resources.h"

namespace ht {

void RegisterEmojiPictures() {
  for (const TEmojiPicture& p : kEmojiPictures)
    RegisterEmbeddedResource(p.Name, u"PNG", std::string_view(reinterpret_cast<const char*>(p.Bytes), p.Size));
}

void UnregisterEmojiPictures() {
  for (const TEmojiPicture& p : kEmojiPictures) UnregisterEmbeddedResource(p.Name, u"PNG");
}

}  // namespace ht
