// Picture bytes and waiting helpers shared by the image resolution and loader tests.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>
#include <thread>

#include "base/base64.h"
#include "platform/rtl/threads.h"

namespace ht::image_test {

// The headers the test canvas's image reads its size from (nothing else of a picture is needed).
inline THtBytes Png(uint32_t W, uint32_t H) {
  THtBytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {W, H})
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<Byte>(v >> shift));
  return b;
}

inline THtBytes Gif(uint16_t W, uint16_t H) {
  THtBytes b = {'G', 'I', 'F', '8', '9', 'a'};
  for (uint16_t v : {W, H}) {
    b.push_back(static_cast<Byte>(v & 0xFF));
    b.push_back(static_cast<Byte>(v >> 8));
  }
  return b;
}

inline THtBytes Bmp(uint32_t W, uint32_t H) {
  THtBytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  for (uint32_t v : {40u, W, H})
    for (int shift = 0; shift < 32; shift += 8) b.push_back(static_cast<Byte>(v >> shift));
  return b;
}

inline THtBytes Text(std::string_view S) { return THtBytes(S.begin(), S.end()); }

// Drains the main-thread queue until Done holds or ten seconds passed; true when it held.
inline bool WaitUntil(const std::function<bool()>& Done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    DrainMainThreadQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace ht::image_test
