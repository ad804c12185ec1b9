// The box step from the shell: an HTML file becomes a document on the test canvas, which runs its layout pass up to
// the box step; "boxes" prints every element's sizes, content widths, size flags and transform, "blocks" every own
// flow with the line blocks of its chain.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/text_routines.h"
#include "canvas/testing/test_canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "htcli.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "markup/html_parser.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

// Two dumps over a laid-out document. Boxes and Blocks each get the document from LaidOutDocument,
// walk its elements, collect all text in one string and print it with a single Write at the end,
// so an exception midway leaves no partial dump. Boxes formats each element with AppendBox; Blocks
// passes over elements without a SelfFlow and sends the line blocks of the others to AppendBlock.
// Both create the LayoutLayerUse before the document, so it is destroyed after the document.
constexpr const char* kBoxesUsage = "boxes FILE.html [--width N] [--height N]";
constexpr const char* kBlocksUsage = "blocks FILE.html [--width N] [--height N]";

void Write(const std::string& out) { std::fwrite(out.data(), 1, out.size(), stdout); }

// Four digits is a minimum width, not a limit: 0x2A gives "002A", while 0x12345 gives "12345". The
// buffer has room for the eight digits of a 32-bit value.
std::string Hex4(ht::Cardinal v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

// Adds one line for e, indented by two spaces per level, so depth 3 starts at column six. The
// outer sizes are differences of the OuterRect edges.
void AppendBox(std::string& out, ht::THtDocument* doc, ht::TElement* e, size_t depth) {
  out.append(depth * 2, ' ');
  out += ElementLabel(doc, e);
  out += " w=" + LayoutNumber(e->InnerWidth) + " h=" + LayoutNumber(e->InnerHeight);
  out += " ow=" + LayoutNumber(e->OuterRect.Right - e->OuterRect.Left) + " oh=" + LayoutNumber(e->OuterRect.Bottom - e->OuterRect.Top);
  out += " min=" + LayoutNumber(e->MinContentWidth()) + " max=" + LayoutNumber(e->MaxContentWidth());
  out += " sf=" + Hex4(e->SizeFlags);
  if (e->Style() && e->Style()->HasTransform()) {
    // The call comes before M is read. Its result only decides the ",false" suffix; the six matrix
    // numbers are printed either way.
    const ht::Boolean drawn = e->CalcTransformMatrix(0, 0);
    const ht::THtMatrixData& m = e->M;
    out += " tm=" + LayoutNumber(m.m11()) + "," + LayoutNumber(m.m12()) + "," + LayoutNumber(m.m21()) + "," + LayoutNumber(m.m22()) + "," + LayoutNumber(m.dx()) +
           "," + LayoutNumber(m.dy());
    if (!drawn) out += ",false";
  }
  out += '\n';
}

int Boxes(const Args& args) {
  LayoutLayerUse layers;
  std::unique_ptr<ht::THtDocument> doc = LaidOutDocument(args, kBoxesUsage, false, nullptr);
  std::string out;
  EachElementInOrder(doc.get(), false, [&](ht::TElement* e, size_t depth) {
    AppendBox(out, doc.get(), e, depth);
  });
  Write(out);
  return 0;
}

// Escapes line breaks, tabs, quotes and backslashes so that a block's text stays on its one output
// line and its closing quote can be told apart. Working byte by byte is fine for UTF-8, since the
// bytes of a multi-byte character are all 0x80 or above and match none of the cases.
std::string Quoted(const ht::String& text) {
  std::string out = "\"";
  for (char c : ht::Utf16ToUtf8(text)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string FlagNames(ht::THtTextRunFlags flags) {
  std::string out;
  for (ht::Integer i = 0; i < ht::EnumCount<ht::THtTextRunFlag>(); ++i) {
    const auto f = static_cast<ht::THtTextRunFlag>(i);
    if (!flags.Contains(f)) continue;
    std::string name = ht::Utf16ToUtf8(ht::LowerCase(ht::String(ht::EnumName(f))));
    // Position 0 as the start of rfind makes this a pure prefix test. The name is already in lower
    // case here, so the prefix is found however the enum spells it.
    if (name.rfind("trf", 0) == 0) name.erase(0, 3);
    if (!out.empty()) out += ',';
    out += name;
  }
  // An empty set still gives a word, which keeps the columns of the block line in place.
  return out.empty() ? "-" : out;
}

void AppendBlock(std::string& out, ht::THtDocument* doc, const ht::THtLineBlock* b) {
  out += "  ";
  out += b->E ? ElementLabel(doc, b->E) : std::string("-");
  // Start and Count are joined by a plus sign, so a block with Start 3 and Count 5 shows as "3+5".
  // Text is asked for only when IsText says so; other blocks get "-".
  out += ' ' + std::to_string(b->Start) + '+' + std::to_string(b->Count) + ' ';
  out += b->IsText() ? Quoted(b->Text()) : std::string("-");
  out += " w=" + LayoutNumber(b->LogicalWidth) + " h=" + LayoutNumber(b->LogicalHeight) + " a=" + LayoutNumber(b->Ascent);
  out += ' ' + FlagNames(b->Flags);
  out += " line=" + std::to_string(b->Line) + " x=" + LayoutNumber(b->Left) + " y=" + LayoutNumber(b->Top) + '\n';
}

int Blocks(const Args& args) {
  LayoutLayerUse layers;
  std::unique_ptr<ht::THtDocument> doc = LaidOutDocument(args, kBlocksUsage, true, nullptr);
  std::string out;
  for (ht::TElement* e = doc.get(); e; e = e->NextElement()) {
    if (!e->SelfFlow) continue;
    const ht::TFlow& flow = *e->SelfFlow;
    out += "flow " + ElementLabel(doc.get(), e) + " min=" + LayoutNumber(flow.MinWidth) + " max=" + LayoutNumber(flow.MaxContentWidth) +
           '\n';
    // A chain is finite, but a fault must not print forever: at most one line per block that exists.
    size_t budget = 1u << 24;
    for (const ht::THtLineBlock* b = flow.FirstBlock; b && budget > 0; b = b->NextBlock(), --budget) {
      AppendBlock(out, doc.get(), b);
      // Tested after the append so that the last block is printed too, and its NextBlock is not
      // followed.
      if (b == flow.LastBlock) break;
    }
  }
  Write(out);
  return 0;
}

HTCLI_COMMAND("boxes", kBoxesUsage, Boxes);
HTCLI_COMMAND("blocks", kBlocksUsage, Blocks);

}  // namespace
}  // namespace htcli
