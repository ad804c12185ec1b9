#include "platform/rtl/guid.h"

#include <random>

namespace ht {

TGUID CreateGUID() {
  // std::random_device reads the kernel's random source: GUIDs of two processes started together differ.
  std::random_device source;
  uint8_t b[16];
  for (int i = 0; i < 16; i += 4) {
    const uint32_t v = source();
    for (int k = 0; k < 4; ++k) b[i + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  TGUID g;
  g.D1 = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  g.D2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
  // The version (4: random) and the variant (binary 10) take their fixed bits.
  g.D3 = static_cast<uint16_t>((((b[6] << 8) | b[7]) & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; ++i) g.D4[i] = b[8 + i];
  g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);
  return g;
}

String GUIDToString(const TGUID& G) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  String s;
  s.reserve(38);
  auto hex = [&](uint64_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) s.push_back(kHex[(v >> (4 * i)) & 0xF]);
  };
  s.push_back(u'{');
  hex(G.D1, 8);
  s.push_back(u'-');
  hex(G.D2, 4);
  s.push_back(u'-');
  hex(G.D3, 4);
  s.push_back(u'-');
  hex(G.D4[0], 2);
  hex(G.D4[1], 2);
  s.push_back(u'-');
  for (int i = 2; i < 8; ++i) hex(G.D4[i], 2);
  s.push_back(u'}');
  return s;
}

}  // namespace ht
