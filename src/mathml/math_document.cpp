/*
 * Turns MathML text into a formula document that the caller owns and must lay out with Calc before
 * painting.
 */
#include "mathml/math_document.h"

#include <utility>

namespace ht {

HT_DEFINE_CLASS(TMathDocument)

TMathDocument::TMathDocument() = default;

TMathDocument::~TMathDocument() = default;

std::unique_ptr<TMathDocument> TMathDocument::Create(String AXML) {
  std::unique_ptr<TMathDocument> doc = Construct<TMathDocument>();
  doc->InitialFontSize = 26;
  ReadFormulaText(*doc, std::move(AXML));
  return doc;
}

}  // namespace ht
