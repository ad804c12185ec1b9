// The emoji picker's pictures: 42 PNG images of 64 x 64 pixels ("X62976" ... "X63017", the faces U+1F600 ...
// U+1F629), drawn at build time and compiled in. The layer's start-up registers them as the program's resources of
// type "PNG", so that documents reach them as "_resource/X62976:PNG".
#pragma once

#include <cstddef>

namespace ht {

struct TEmojiPicture {
  const char16_t* Name;
  const unsigned char* Bytes;
  std::size_t Size;
};

constexpr std::size_t kEmojiPictureCount = 42;
extern const TEmojiPicture kEmojiPictures[kEmojiPictureCount];

void RegisterEmojiPictures();
void UnregisterEmojiPictures();

}  // namespace ht
