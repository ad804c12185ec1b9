// The peer of "htcli gif info": giflib (DGifSlurp) reads the file and this prints the same lines, so that a test
// can compare the two readers on the screen, the loop count and every frame. Extensions after the last image are
// listed as a frame without pixels, as the engine keeps them.
#include <gif_lib.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The first NETSCAPE/ANIMEXTS looping extension among the blocks: 1 when none, 0 for endless, else loops + 1.
bool FindLoop(const ExtensionBlock* blocks, int count, int& loop) {
  for (int i = 0; i < count; ++i) {
    const ExtensionBlock& b = blocks[i];
    if (b.Function != APPLICATION_EXT_FUNC_CODE || b.ByteCount != 11) continue;
    if (std::memcmp(b.Bytes, "NETSCAPE2.0", 11) != 0 && std::memcmp(b.Bytes, "ANIMEXTS1.0", 11) != 0) continue;
    int loops = 0;
    for (int j = i + 1; j < count && blocks[j].Function == CONTINUE_EXT_FUNC_CODE; ++j)
      if (blocks[j].ByteCount >= 3 && (blocks[j].Bytes[0] & 7) == 1) {
        loops = blocks[j].Bytes[1] | blocks[j].Bytes[2] << 8;
        break;
      }
    loop = loops == 0 ? 0 : loops + 1;
    return true;
  }
  return false;
}

void PrintFrame(int index, const GifImageDesc* desc, const ExtensionBlock* blocks, int count, const GifByteType* raster) {
  std::string delay = "-", disposal = "-", transparent = "-";
  for (int i = 0; i < count; ++i)
    if (blocks[i].Function == GRAPHICS_EXT_FUNC_CODE && blocks[i].ByteCount >= 4) {
      const GifByteType* b = blocks[i].Bytes;
      delay = std::to_string(b[1] | b[2] << 8);
      disposal = std::to_string((b[0] >> 2) & 7);
      if (b[0] & 1) transparent = std::to_string(b[3]);
      break;
    }
  const int w = desc ? desc->Width : 0, h = desc ? desc->Height : 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  if (raster && w > 0 && h > 0) crc = crc32(crc, raster, static_cast<uInt>(w * h));
  std::printf("frame %d left=%d top=%d w=%d h=%d delay=%s disposal=%s transparent=%s interlaced=%d local=%d crc=%08lX\n",
              index, desc ? desc->Left : 0, desc ? desc->Top : 0, w, h, delay.c_str(), disposal.c_str(),
              transparent.c_str(), desc && desc->Interlace ? 1 : 0, desc && desc->ColorMap ? desc->ColorMap->ColorCount : 0,
              crc);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: giflib_info FILE.gif\n");
    return 2;
  }
  int error = 0;
  GifFileType* gif = DGifOpenFileName(argv[1], &error);
  if (!gif || DGifSlurp(gif) != GIF_OK) {
    std::printf("error: %s\n", GifErrorString(gif ? gif->Error : error));
    return 1;
  }
  int loop = 1;
  bool found = false;
  for (int i = 0; i < gif->ImageCount && !found; ++i)
    found = FindLoop(gif->SavedImages[i].ExtensionBlocks, gif->SavedImages[i].ExtensionBlockCount, loop);
  if (!found) FindLoop(gif->ExtensionBlocks, gif->ExtensionBlockCount, loop);
  const int frames = gif->ImageCount + (gif->ExtensionBlockCount > 0 ? 1 : 0);
  std::printf("screen %d %d global=%d bg=%d aspect=%d loop=%d frames=%d\n", gif->SWidth, gif->SHeight,
              gif->SColorMap ? gif->SColorMap->ColorCount : 0, gif->SBackGroundColor, gif->AspectByte, loop, frames);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& s = gif->SavedImages[i];
    PrintFrame(i, &s.ImageDesc, s.ExtensionBlocks, s.ExtensionBlockCount, s.RasterBits);
  }
  if (gif->ExtensionBlockCount > 0) PrintFrame(gif->ImageCount, nullptr, gif->ExtensionBlocks, gif->ExtensionBlockCount, nullptr);
  DGifCloseFile(gif, &error);
  return 0;
}
