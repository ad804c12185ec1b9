// The box step from the shell: an HTML file becomes a document on the test canvas, which runs its layout pass up to
// the box step; "boxes" prints every element's sizes, content widths, size flags and transform, "blocks" every own
// flow with the line blocks of its chain.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/text_routines.h"
#include "canvas/test_canvas.h"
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

constexpr const char* kBoxesUsage = "boxes FILE.html [--width N] [--height N]";
constexpr const char* kBlocksUsage = "blocks FILE.html [--width N] [--height N]";

// Parses the file and runs the layout pass at the given client size: the whole pass, or up to the box step.
std::unique_ptr<ht::THtDocument> LaidOut(const Args& args, const char* usage, bool WholePass) {
  if (args.empty() || args.size() % 2 != 1) throw UsageError(std::string("usage: htcli ") + usage);
  ht::Integer width = 800, height = 600;
  for (size_t i = 1; i < args.size(); i += 2) {
    if (args[i] == "--width")
      width = SizeArgument(args[i + 1], usage);
    else if (args[i] == "--height")
      height = SizeArgument(args[i + 1], usage);
    else
      throw UsageError("unknown option " + args[i] + "; usage: htcli " + usage);
  }
  ht::String text = ht::DecodeMarkupBytes(ReadInput(args[0]));
  std::unique_ptr<ht::THtDocument> doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->CurrentFile = FromUtf8(args[0]);
  doc->Parse(text);
  doc->RecalcIndexes();
  if (WholePass)
    doc->CalcSize(width, height);
  else
    doc->CalcSizeToBoxStep(width, height);
  return doc;
}

void Write(const std::string& out) { std::fwrite(out.data(), 1, out.size(), stdout); }

std::string Hex4(ht::Cardinal v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

void AppendBox(std::string& out, ht::THtDocument* doc, ht::TElement* e, size_t depth) {
  out.append(depth * 2, ' ');
  out += ElementLabel(doc, e);
  out += " w=" + LayoutNumber(e->InnerWidth) + " h=" + LayoutNumber(e->InnerHeight);
  out += " ow=" + LayoutNumber(e->OuterRect.Right - e->OuterRect.Left) + " oh=" + LayoutNumber(e->OuterRect.Bottom - e->OuterRect.Top);
  out += " min=" + LayoutNumber(e->MinContentWidth()) + " max=" + LayoutNumber(e->MaxContentWidth());
  out += " sf=" + Hex4(e->SizeFlags);
  if (e->Style() && e->Style()->HasTransform()) {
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
  std::unique_ptr<ht::THtDocument> doc = LaidOut(args, kBoxesUsage, false);
  std::string out;
  EachElementInOrder(doc.get(), false, [&](ht::TElement* e, size_t depth) {
    AppendBox(out, doc.get(), e, depth);
  });
  Write(out);
  return 0;
}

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
    if (name.rfind("trf", 0) == 0) name.erase(0, 3);
    if (!out.empty()) out += ',';
    out += name;
  }
  return out.empty() ? "-" : out;
}

void AppendBlock(std::string& out, ht::THtDocument* doc, const ht::THtLineBlock* b) {
  out += "  ";
  out += b->E ? ElementLabel(doc, b->E) : std::string("-");
  out += ' ' + std::to_string(b->Start) + '+' + std::to_string(b->Count) + ' ';
  out += b->IsText() ? Quoted(b->Text()) : std::string("-");
  out += " w=" + LayoutNumber(b->LogicalWidth) + " h=" + LayoutNumber(b->LogicalHeight) + " a=" + LayoutNumber(b->Ascent);
  out += ' ' + FlagNames(b->Flags);
  out += " line=" + std::to_string(b->Line) + " x=" + LayoutNumber(b->Left) + " y=" + LayoutNumber(b->Top) + '\n';
}

int Blocks(const Args& args) {
  LayoutLayerUse layers;
  std::unique_ptr<ht::THtDocument> doc = LaidOut(args, kBlocksUsage, true);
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
