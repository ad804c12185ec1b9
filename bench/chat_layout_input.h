// The generated chat that the layout benchmark and "htcli layout --bench" lay out: N balloons, in and out in turn,
// each an inline-block balloon (max-width 70%, padding, radius) holding the author, a paragraph with bold text and a
// link, and the time. The document is made on the test canvas unless another canvas class is given, so no installed
// font takes part there.
#pragma once

#include <memory>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "platform/rtl/strings.h"

namespace htbench {

inline const char16_t* ChatLayoutCss() {
  return u".msg{margin:4px 8px}.out{text-align:right}"
         u".balloon{display:inline-block;max-width:70%;padding:6px 10px;border-radius:8px;background:#eef;"
         u"text-align:left}"
         u".author{font-weight:bold;font-size:12px}.time{font-size:10px;color:#888}p{margin:2px 0}";
}

// The markup of balloon I.
inline ht::String ChatBalloon(int I) {
  const ht::String n = ht::IntToStr(I);
  const bool in = I % 2 == 0;
  return ht::String(u"<div class=\"msg ") + (in ? u"in" : u"out") + u"\"><div class=\"balloon\"><div class=\"author\">" +
         (in ? u"Alice" : u"Bob") + u"</div><p>Message " + n + u": hello <b>there</b>, have a look at <a href=\"https://example.org/" +
         n + u"\">this link</a> when you find a moment.</p><div class=\"time\">12:" + ht::IntToStr(10 + I % 50) +
         u"</div></div></div>";
}

inline ht::String ChatHtml(int Balloons) {
  ht::String html = u"<html><body>";
  for (int i = 0; i < Balloons; ++i) html += ChatBalloon(i);
  return html + u"</body></html>";
}

// The chat on the canvas class Canvas; the test canvas when nil.
inline std::unique_ptr<ht::THtDocument> ChatDocument(int Balloons, ht::THtCanvasClass Canvas = nullptr) {
  auto doc = ht::Construct<ht::THtDocument>(Canvas ? Canvas : ht::THtTestCanvas::ClassRef());
  doc->ParseStyles(ChatLayoutCss());
  doc->Parse(ChatHtml(Balloons));
  doc->RecalcIndexes();
  return doc;
}

}  // namespace htbench
