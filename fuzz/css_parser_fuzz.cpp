// Whole style sheets over arbitrary text: reading every rule with its selectors, declarations and at-rules, writing
// it back, filing keyframe steps, and matching every selector against a small tree must never fail, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "css/css_keyframes.h"
#include "css/css_parser.h"
#include "css/css_selectors.h"
#include "css/css_startup.h"
#include "markup/node.h"
#include "platform/rtl/unicode.h"

namespace {

ht::String InputText(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  if (data[0] & 1) {
    ht::String s;
    for (size_t i = 1; i + 1 < size; i += 2) s += static_cast<ht::Char>(data[i] | (data[i + 1] << 8));
    return s;
  }
  return ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
}

ht::THtmlNode* Tree() {
  static std::unique_ptr<ht::THtmlNode> root = [] {
    auto r = ht::THtmlNode::CreateTagged(u"");
    r->Parse(
        u"<div id=a class='x y'><p lang=en-US title='a b'>t</p><ul><li>1</li><li class=q>2</li><li>3</li></ul>"
        u"<input type=text disabled></div><div><a href=#>l</a><!--c--><p>x</p><b></b><p>y</p>t</div>");
    return r;
  }();
  return root.get();
}

// Every node against the selector, alone and within one matching pass: the answers agree.
void MatchAll(ht::THtNode* n, const ht::TCSSSelector* s, ht::TCSSMatchPass& pass) {
  if (ht::SelectorChainMatches(s, n) != ht::SelectorChainMatches(s, n, &ht::StructuralPseudoState, &pass)) std::abort();
  for (ht::Integer i = 0; i < n->Count(); ++i) MatchAll(n->GetNode(i), s, pass);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::CssStartup(), true);
  (void)started;
  const ht::String text = InputText(data, size);
  {
    ht::TCSSParser parser(text, size % 3 == 0);
    ht::TCSSKeyFrameMap frames;
    std::vector<std::unique_ptr<ht::TCSSSection>> rules;
    while (parser.ParseSection()) {
      std::unique_ptr<ht::TCSSSection> s(parser.Section.release());
      for (ht::Integer i = 0; i < s->Selectors->Count(); ++i) {
        auto* sel = static_cast<ht::TCSSSelector*>(s->Selectors->GetItem(i));
        (void)sel->Specificity();
        (void)sel->AsString();
        ht::TCSSMatchPass pass;
        MatchAll(Tree(), sel, pass);
      }
      (void)s->AsString();
      if (!parser.KeyFramesName.empty())
        frames.Add(parser.KeyFramesName, s.release());
      else
        rules.push_back(std::move(s));
    }
    ht::TCSSTokens rest;
    parser.ReadTokens(rest);
  }
  // The written sheet reads back and writes again without trouble.
  const ht::String once = ht::StyleSheetAsText(text);
  (void)ht::StyleSheetAsText(once);
  // Written in small pieces, the sheet gives the same text: no @charset or @import line comes after a piece.
  ht::String joined;
  ht::WriteStyleSheet(ht::String(text), [&joined](ht::StringView piece) { joined += piece; }, 32);
  if (joined != once) std::abort();
  // The same text as a bare declaration list.
  ht::TCSSParser decls(text, true);
  decls.Section = std::make_unique<ht::TCSSSection>(true);
  decls.ParseDeclarations();
  return 0;
}
