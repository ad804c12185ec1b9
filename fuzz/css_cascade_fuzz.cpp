// Style sheets over arbitrary text, as documents use them: the sheet files its rules, takes in a second sheet,
// answers the cascade for every element of a small tree (with their pseudo-elements and media sets), is edited,
// converted for dark backgrounds and written back; the same text read as a style set is written as a style
// attribute. None of it may fail, hang or leak, and a merged sheet's rules must stay valid after their sheet goes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "css/css_builtin_sheets.h"
#include "css/css_startup.h"
#include "css/css_style_set.h"
#include "css/css_style_sheet.h"
#include "markup/node.h"
#include "platform/rtl/unicode.h"

namespace {

ht::THtmlNode* Tree() {
  static std::unique_ptr<ht::THtmlNode> root = [] {
    auto r = ht::THtmlNode::CreateTagged(u"");
    r->Parse(
        u"<html><body><div id=a class='x y'><p lang=en-US title='a b' style='color:red'>t</p><ul><li>1</li>"
        u"<li class=q>2</li><li>3</li></ul><input type=text disabled></div><div><a href=#>l</a>"
        u"<table border=0><tr><td><p>c</p></td></tr></table></div></body></html>");
    return r;
  }();
  return root.get();
}

void Elements(ht::THtNode* n, std::vector<ht::THtNode*>& out) {
  std::vector<ht::THtNode*> stack{n};
  while (!stack.empty()) {
    ht::THtNode* e = stack.back();
    stack.pop_back();
    if (ht::IsElementNode(e)) out.push_back(e);
    for (ht::Integer i = 0; i < e->Count(); ++i) stack.push_back(e->GetNode(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::CssStartup(), true);
  (void)started;
  const ht::String text = ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  static std::vector<ht::THtNode*> elements = [] {
    std::vector<ht::THtNode*> v;
    Elements(Tree(), v);
    return v;
  }();
  ht::TCSSStyleSheet doc;
  {
    // A second sheet from the second half of the text, taken in and then freed before the cascade runs.
    auto other = std::make_unique<ht::TCSSStyleSheet>();
    other->Parse(text.substr(text.size() / 2), size % 2 ? -1 : 3);
    doc.Parse(text, -1, size % 3 == 0);
    doc.Assign(*other);
    other->Clear();
  }
  doc.TestMediaSets(size % 5 == 0 ? ht::cmPrint : ht::cmScreen, static_cast<ht::Integer>(size * 7), 0);
  ht::TCSSStyleSheet* ua = ht::DefaultStyleSheet();
  ht::TCSSWeightList list, alone, shared;
  // One match pass for the whole walk gives every lookup the list it gets alone.
  ht::TCSSMatchPass pass;
  auto lookup = [&](ht::THtNode* e, const ht::TCSSStyleMaps* map, ht::TCSSPseudo pseudo) {
    alone.Clear();
    shared.Clear();
    doc.GetElementSelectors(e, alone, map, pseudo);
    doc.GetElementSelectors(e, shared, map, pseudo, ht::cmScreen, 0, 0, &pass);
    if (shared.Count() != alone.Count()) std::abort();
    for (ht::Integer i = 0; i < alone.Count(); ++i)
      if (shared.Value(i) != alone.Value(i)) std::abort();
    doc.GetElementSelectors(e, list, map, pseudo);
  };
  for (ht::THtNode* e : elements) {
    list.Clear();
    ua->GetElementSelectors(e, list, ua->Main.get(), ht::TCSSPseudo());
    lookup(e, doc.Main.get(), ht::TCSSPseudo());
    ht::TCSSPseudo pseudo;
    doc.GetElementPseudoClasses(e, pseudo);
    if (doc.Before) lookup(e, doc.Before.get(), ht::TCSSPseudo{ht::pcBefore});
    if (doc.After) lookup(e, doc.After.get(), ht::TCSSPseudo{ht::pcAfter});
    for (const ht::TCSSWeightItem& item : list) (void)item.Value->AsString();
  }
  ht::TCSSStyleSheet own;
  own.ParseValues(text, static_cast<ht::Integer>(ht::CSSInlineWeight));
  own.AddInlineValue(u"color", text.substr(0, 16));
  own.GetAllSelectors(list);
  (void)own.AsInlineString();
  ht::TCSSAnimationSteps steps;
  doc.GetAnimationSteps(u"k", steps);
  doc.GetAnimationSelectors(u"k", 0, list);
  (void)doc.AsString();
  (void)doc.AsInlineString();
  doc.ConvertLighttoDark();
  doc.Minify();
  doc.RemoveProperty(u"color");
  if (doc.SectionCount() > 0) {
    ht::String first;
    ht::SelectorAsString(static_cast<const ht::TCSSSelector*>(doc.Section(0)->Selectors->GetItem(0)), first);
    doc.ClearSection(first);
  }
  ht::TCSSStyleSet set;
  set.Parse(text);
  (void)set.AsStyleAttribute();
  (void)set.PixelValue(u"width");
  return 0;
}
