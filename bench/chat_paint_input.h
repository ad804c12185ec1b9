// The conversation the paint benchmarks draw: balloons of a sender, a time and two paragraphs with a link, in Arial
// at 14 pixels. bench_paint draws it on the test canvas, bench_chat_gp with the GDI+ canvas.
#pragma once

#include <string>

#include "platform/rtl/strings.h"

namespace htbench {

inline const char16_t* ChatPaintCss() {
  return u"body { margin: 0; font-family: Arial; font-size: 14px }"
         u".balloon { margin: 6px 10px; padding: 8px; border-radius: 10px; background: #e8f0ff; overflow: hidden }"
         u".sender { font-weight: bold; color: #335 } .time { font-size: 11px; color: #888 }";
}

// With Layered, every message carries a positioned word with a z-index of its own, so the root's stacking context
// has one layer per message.
inline ht::String Conversation(int Messages, bool Layered = false) {
  ht::String html;
  for (int i = 0; i < Messages; ++i) {
    html += u"<div class=balloon><span class=sender>Ann</span> <span class=time>12:30</span>"
            u"<p>Hello there, how are you today? I was thinking about the trip we planned for next week.</p>"
            u"<p>See <a href=x>this link</a> and tell me what you think.</p>";
    if (Layered) {
      const std::string z = std::to_string(i + 1);
      html += u"<span style=\"position:relative;z-index:" + ht::String(z.begin(), z.end()) + u"\">up</span>";
    }
    html += u"</div>";
  }
  return html;
}

}  // namespace htbench
