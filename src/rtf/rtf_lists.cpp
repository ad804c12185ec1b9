// Lists: the list table and the list override table are read into two id tables (the first definition of an id
// stays); after the text, ResolveLists links the paragraphs of each list, and the writer opens, fills and closes
// nested "ul" elements.
#include <algorithm>
#include <vector>

#include "base/dictionary.h"
#include "base/fast_string.h"
#include "base/text_routines.h"
#include "rtf/rtf_parser.h"

namespace ht {

PRTFListLevel TRTFListStyle::Level(Integer i) {
  if (Levels.empty()) return nullptr;
  if (i < 0) i = 0;
  return &Levels[std::min(static_cast<size_t>(i), Levels.size() - 1)];
}

String TRTFPara::CSSListType() const {
  switch (ListStartType) {
    case 0: case 5: case 18: case 57: return u"decimal";
    case 1: return u"upper-roman";
    case 2: return u"lower-roman";
    case 3: case 6: case 7: case 22: case 59: case 61: return u"upper-alpha";
    case 4: case 58: case 60: return u"lower-alpha";
    case 23: return u"disk";  // the document's CSS engine's keyword
    default: return u"none";
  }
}

void TRTFParser::ReadListTable() {
  TRTFTokenizer& tk = *Tokenizer;
  while (tk.NextToken()) {
    if (tk.Token.CType == rtGroupStart)
      ReadList();
    else if (tk.Token.CType == rtGroupEnd)
      return GroupEnd();
  }
}

void TRTFParser::ReadList() {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  auto list = std::make_unique<TRTFListStyle>();
  Integer depth = 0;
  bool levelStart = false;  // the previous token opened a nested group
  while (tk.NextToken()) {
    if (t.CType == rtGroupStart) {
      ++depth;
      levelStart = depth == 1;
      continue;
    }
    if (t.CType == rtGroupEnd) {
      if (depth == 0) break;
      --depth;
      levelStart = false;
      continue;
    }
    if (levelStart && t.CType == rtControlword && t.Name == u"listlevel") {
      // One level, up to its group end, which is the current token afterwards.
      ReadListLevel(*list);
      if (t.CType == rtGroupEnd) --depth;
      levelStart = false;
      continue;
    }
    levelStart = false;
    if (depth != 0 || t.CType != rtControlword) continue;
    if (t.Name == u"listid")
      list->ListID = t.Param;
    else if (t.Name == u"listtemplateid")
      list->ListTemplateID = t.Param;
    else if (t.Name == u"liststyleid")
      list->ListStyleId = t.Param;
    else if (t.Name == u"listsimple")
      list->IsOneLevel = t.Param == 1;
  }
  const Integer id = list->ListID;
  // A second list of an id already there is dropped.
  if (ListTable->Add(id, list.get()) >= 0) list.release();
}

void TRTFParser::ReadListLevel(TRTFListStyle& List) {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  TRTFListLevel& level = List.Levels.emplace_back();
  Integer depth = 0;
  while (tk.NextToken()) {
    if (t.CType == rtGroupStart) {
      ++depth;
    } else if (t.CType == rtGroupEnd) {
      if (depth == 0) return;
      --depth;
    } else if (depth == 0 && t.CType == rtControlword) {
      if (t.Name == u"levelstartat")
        level.LevelStart = t.Param;
      else if (t.Name == u"levelnfc" || t.Name == u"levelnfcn")
        level.ListStyleType = t.Param;
      else if (t.Name == u"leveljc")
        level.Align = t.Param;
      else if (t.Name == u"levelfollow")
        level.LevelFollowText = t.Param;
      else if (t.Name == u"levelpicture")
        level.LevelPicture = t.Param;
    }
  }
}

void TRTFParser::ReadListOverrideTable() {
  TRTFTokenizer& tk = *Tokenizer;
  while (tk.NextToken()) {
    if (tk.Token.CType == rtGroupStart)
      ReadListOverride();
    else if (tk.Token.CType == rtGroupEnd)
      return GroupEnd();
  }
}

void TRTFParser::ReadListOverride() {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  auto entry = std::make_unique<TRTFListOverride>();
  Integer depth = 0;
  while (tk.NextToken()) {
    if (t.CType == rtGroupStart) {
      ++depth;
    } else if (t.CType == rtGroupEnd) {
      if (depth == 0) break;
      --depth;
    } else if (depth == 0 && t.CType == rtControlword) {
      if (t.Name == u"listid")
        entry->Style = static_cast<TRTFListStyle*>(ListTable->ObjectOf(t.Param));
      else if (t.Name == u"ls")
        entry->ID = t.Param;
    }
  }
  // A second override of a number already there is dropped.
  if (ListOverrideTable->Add(entry->ID, entry.get()) >= 0) entry.release();
}

void TRTFParser::ResolveLists() {
  for (size_t i = 0; i < ParaList.size(); ++i) {
    TRTFPara& first = *ParaList[i];
    const Integer id = first.Style->ListID;
    // A table writes its paragraphs itself, without list markup: a list paragraph in a cell is no item.
    if (id == 0 || first.List || first.Style->InTable) continue;
    // 1. A number without an override, an override of a missing list or a list without levels: an ordinary
    // paragraph.
    auto* entry = static_cast<TRTFListOverride*>(ListOverrideTable->ObjectOf(id));
    if (!entry || !entry->Style || entry->Style->Levels.empty()) continue;
    TRTFListStyle& list = *entry->Style;
    // 2. The first item opens the list.
    first.List = entry;
    first.ListStartType = list.Level(0)->ListStyleType;
    // The levels the written "ul" elements stand for, outermost first: a jump of several levels opens one element,
    // so a return closes only what was opened.
    std::vector<Integer> open{first.Style->ListLevel};
    TRTFPara* last = &first;
    // 3. The items that follow, with ordinary paragraphs between them, up to a paragraph of another list.
    for (size_t j = i + 1; j < ParaList.size(); ++j) {
      TRTFPara& p = *ParaList[j];
      const Integer pid = p.Style->ListID;
      if (pid == 0 || p.Style->InTable) continue;
      if (pid != id) break;
      p.List = entry;
      const Integer level = p.Style->ListLevel;
      if (level > open.back()) {
        last->IncListLevel = true;
        p.ListStartType = list.Level(level)->ListStyleType;
        open.push_back(level);
      } else if (level < open.back()) {
        // The lists opened for deeper levels end, down to the one this item belongs in (the one whose enclosing
        // list is shallower than the item).
        Integer closed = 0;
        while (open.size() > 1 && open[open.size() - 2] >= level) {
          open.pop_back();
          ++closed;
        }
        open.back() = level;
        last->ListCloseCount = closed;
      }
      last = &p;
    }
    // 4. Every level still open ends after the last item.
    last->ListCloseCount = static_cast<Integer>(open.size());
  }
}

namespace {

// A list paragraph's first-line indent goes into its left margin.
void MergeIndent(TCSSStyleSet& Para) {
  Integer index = 0;
  if (!Para.Find(u"text-indent", index)) return;
  const double left = Para.PixelValue(u"margin-left") + Para.PixelValue(u"text-indent");
  Para.SetValue(u"margin-left", FloatToStrDigits(left, 2) + u"px");
  Para.SetValue(u"text-indent", u"");
}

}  // namespace

void TRTFParser::WriteListOpening(TRTFPara& Para) {
  // The paragraph's state may be shared: the merged indent is this list's own.
  TCSSStyleSet css = Para.Style->Para;
  MergeIndent(css);
  String style = u"list-style-type: " + Para.CSSListType() + u";";
  if (css.GetValue(u"margin-left") == u"0px") style += u"padding-left:0;";
  OutStream->Add(u"<ul class=\"MsoNormal\" style=\"").Add(style).Add(u"\">");
}

void TRTFParser::WriteListItem(TRTFPara& Para) {
  TCSSStyleSet css = Para.Style->Para;
  MergeIndent(css);
  if (Para.HasPard) BorderToCSS(Para.Style->Border, css);
  OutStream->Add(u"<li class=\"MsoNormal\" style=\"").Add(EscapeRTFAttribute(css.AsString())).Add(u"\">");
  WriteParaHTML(Para);
  // An item followed by a deeper one holds that list and stays open.
  if (!Para.IncListLevel) OutStream->Add(u"</li>");
}

}  // namespace ht
