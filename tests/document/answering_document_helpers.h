// A painted document on the test canvas whose pictures and frame pages the test answers, shared by the picture and
// inline frame tests.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "elements/image_element.h"
#include "layout/paint_test_helpers.h"

namespace ht::image_test {

// Load builds the document from Html at 800 x 600 with no body margin and no picture or frame border; Picture and
// Page answer its requests by URL as written, and Fetches counts the page requests.
struct TAnsweringDocument {
  std::function<THtBytes(const String&)> Picture = [](const String&) { return THtBytes(); };
  std::function<String(const String&)> Page = [](const String&) { return String(); };
  std::map<String, int> Fetches;
  TObject Target;
  std::unique_ptr<testing::TPaintedDocument> P;

  TAnsweringDocument() = default;
  // The answers reach back to the object: it stays where it was made.
  TAnsweringDocument(const TAnsweringDocument&) = delete;
  TAnsweringDocument& operator=(const TAnsweringDocument&) = delete;

  void Load(const String& Html, const std::function<void(THtDocument*)>& Setup = nullptr) {
    P = std::make_unique<testing::TPaintedDocument>(u"", u"body { margin: 0 } img, iframe { border: 0 }");
    THtDocument* doc = P->Doc.get();
    doc->CurrentFile = u"/pages/top.html";
    doc->OnGetImage = [this](THtDocument*, const String& Url, TElement*) { return Picture(Url); };
    doc->OnGetUrl = [this](THtDocument*, const String& Url, TElement*) {
      ++Fetches[Url];
      return Page(Url);
    };
    if (Setup) Setup(doc);
    doc->SetInnerHTML(Html);
    doc->RecalcIndexes();
    doc->CalcSize(800, 600);
    // Nested documents paint onto the target of the document's scene (and lay out their own frames then).
    doc->Scene.Canvas = &Target;
  }
  THtDocument* Doc() { return P->Doc.get(); }
  TImageElement* Img(const char16_t* Id) { return static_cast<TImageElement*>(P->Get(Id)); }
  std::vector<std::string> Paint() { return P->Paint(); }
  void Relayout() {
    Doc()->RecalcStyles();
    Doc()->Recalc();
  }
};

}  // namespace ht::image_test
