// "htcli edit" commands on the document as a whole:
//
//   header:HTML  footer:HTML  (the running page header or footer set)  header?  footer?  (print 'header "HTML"' or
//   'footer "HTML"')  save:FILE[:utf8|ansi|utf16]  (the editor's save in that encoding, or in its own without one;
//   prints "saved" or the error)  toc?  (prints 'toc "HTML"', the table of contents)  search?:WORDS  (prints
//   'search "HTML"', the places of the words)  dragend:ID:X,Y  (element ID dropped at the document point X,Y, as the
//   viewer reports the end of a drag)  resized:ID:W:H  (element ID given the user size W x H as the viewer's
//   resizing does, then the end of the resize; 0 leaves a side alone)
#include <cstdio>
#include <string>

#include "document/document.h"
#include "editor/html_editor.h"
#include "htcli.h"
#include "platform/rtl/unicode.h"

namespace htcli {

namespace {

ht::Integer PixelArg(const std::string& S, const std::string& Usage) {
  const double v = ParseNumber(S);
  if (v < -1e6 || v > 1e6) throw UsageError(Usage);
  return static_cast<ht::Integer>(v);
}

// "ID:REST": the element of that id and the rest.
ht::TElement* ElementArg(ht::THtmlEditor& E, const std::string& Arg, const std::string& Usage, std::string& Rest) {
  const size_t colon = Arg.find(':');
  if (colon == std::string::npos || colon == 0) throw UsageError(Usage);
  ht::TElement* e = E.Doc() ? E.Doc()->GetElementbyId(FromUtf8(Arg.substr(0, colon))) : nullptr;
  if (!e) throw std::runtime_error("no element with id " + Arg.substr(0, colon));
  Rest = Arg.substr(colon + 1);
  return e;
}

void Save(ht::THtmlEditor& E, const std::string& Arg, const std::string& Usage) {
  std::string file = Arg;
  const size_t colon = Arg.rfind(':');
  if (colon != std::string::npos) {
    const std::string enc = Arg.substr(colon + 1);
    const ht::THtmlEncoding encodings[] = {ht::heUTF8, ht::heANSI, ht::heUTF16};
    const char* names[] = {"utf8", "ansi", "utf16"};
    for (int i = 0; i < 3; ++i)
      if (enc == names[i]) {
        E.SetEncoding(encodings[i]);
        file = Arg.substr(0, colon);
      }
  }
  if (file.empty()) throw UsageError(Usage);
  E.SavetoFile(FromUtf8(file));
  PrintLine("saved");
}

}  // namespace

bool EditPageCommand(ht::THtmlEditor& E, const std::string& Name, const std::string& Arg, const char* Usage) {
  const std::string usage = std::string("usage: htcli ") + Usage;
  if (Name == "header") {
    E.SetPageHeader(FromUtf8(Arg));
  } else if (Name == "footer") {
    E.SetPageFooter(FromUtf8(Arg));
  } else if (Name == "header?") {
    PrintLine("header " + JsonQuoted(E.GetPageHeader()));
  } else if (Name == "footer?") {
    PrintLine("footer " + JsonQuoted(E.GetPageFooter()));
  } else if (Name == "save") {
    Save(E, Arg, "save takes FILE[:utf8|ansi|utf16]; " + usage);
  } else if (Name == "toc?") {
    PrintLine("toc " + JsonQuoted(E.CreateTableofContents()));
  } else if (Name == "search?") {
    PrintLine("search " + JsonQuoted(E.CreateSearchResult(FromUtf8(Arg))));
  } else if (Name == "dragend") {
    const std::string u = "dragend takes ID:X,Y; " + usage;
    std::string rest;
    ht::TElement* e = ElementArg(E, Arg, u, rest);
    const size_t comma = rest.find(',');
    if (comma == std::string::npos) throw UsageError(u);
    E.DoElementDragEnd(e, ht::TPoint{PixelArg(rest.substr(0, comma), u), PixelArg(rest.substr(comma + 1), u)});
  } else if (Name == "resized") {
    const std::string u = "resized takes ID:W:H; " + usage;
    std::string rest;
    ht::TElement* e = ElementArg(E, Arg, u, rest);
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) throw UsageError(u);
    const ht::Integer w = PixelArg(rest.substr(0, colon), u), h = PixelArg(rest.substr(colon + 1), u);
    // As the viewer's resizing leaves it at the button's release: the user size on the element, applied, reported.
    ht::THtDocument* d = E.Doc();
    d->SizingElement = e;
    d->FUserWidth = w;
    d->FUserHeight = h;
    e->ApplyUserSize();
    E.DoElementResizeEnd(e);
    d->SizingElement = nullptr;
    d->FUserWidth = 0;
    d->FUserHeight = 0;
    d->NeedRecalc = true;
    E.Refresh(true);
  } else {
    return false;
  }
  return true;
}

}  // namespace htcli
