// Pictures, inline frames and hosted controls from the shell. "replaced FILE.html [--gtk] [--editor] [--log] [OP]..."
// lays the file out and paints it: on the test canvas (pictures and frames read from FILE's folder), or with --gtk
// in the viewer control in an 800 x 600 window on the display. --editor puts the document in editor mode. Then the
// operations run in order:
//
//   resize:ID:W:H   the user size W x H given to ID (0 leaves a side alone), then ApplyUserSize
//
// (other kinds of element add theirs, cmd_replaced.h), and the document restyles and paints again. Printed, in
// document order, per img "LABEL state=S w=W h=H src=\"A\"" (the picture's load state, "-" without one; the content
// size; "src" as held in memory), per iframe "LABEL nested=N w=W h=H" (N: how many levels of documents lie below
// it), the rows other kinds add; then "html: " and the body's inner HTML; with --log (test canvas only) the canvas
// calls of the last paint. Labels are those of "htcli tree".
#include "cmd_replaced.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "canvas/images.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_startup.h"
#include "document/file_access.h"
#include "elements/image_element.h"
#include "htcli.h"
#include "markup/html_parser.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer_window.h"

namespace htcli {

const char* const kReplacedUsage =
    "replaced FILE.html [--gtk] [--editor] [--log] [OP]... (OP: resize:ID:W:H, set:ID:PROP:VALUE, get:ID:PROP)";

namespace {

std::vector<ReplacedRow>& Rows() {
  static std::vector<ReplacedRow> list;
  return list;
}
std::map<std::string, ReplacedOp>& Ops() {
  static std::map<std::string, ReplacedOp> map;
  return map;
}
std::vector<ReplacedSetup>& Setups() {
  static std::vector<ReplacedSetup> list;
  return list;
}

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

struct TOp {
  std::string Kind, Arg;
};

std::vector<TOp> ParseOps(const std::vector<std::string>& args) {
  std::vector<TOp> ops;
  for (const std::string& a : args) {
    const size_t colon = a.find(':');
    if (colon == std::string::npos || colon == 0)
      throw UsageError("bad operation " + a + "; usage: htcli " + kReplacedUsage);
    TOp op{a.substr(0, colon), a.substr(colon + 1)};
    if (op.Kind != "resize" && !Ops().count(op.Kind))
      throw UsageError("unknown operation " + op.Kind + "; usage: htcli " + kReplacedUsage);
    ops.push_back(std::move(op));
  }
  return ops;
}

// "ID:W:H" with whole sizes.
void Resize(ht::THtDocument* doc, const std::string& arg) {
  const size_t second = arg.rfind(':');
  const size_t first = second == std::string::npos || second == 0 ? std::string::npos : arg.rfind(':', second - 1);
  if (first == std::string::npos || first == 0)
    throw UsageError("bad operation resize:" + arg + "; usage: htcli " + kReplacedUsage);
  ht::TElement* e = ElementByRef(doc, arg.substr(0, first), kReplacedUsage);
  const ht::Integer w = WholeArgument(arg.substr(first + 1, second - first - 1), 1e6, kReplacedUsage);
  const ht::Integer h = WholeArgument(arg.substr(second + 1), 1e6, kReplacedUsage);
  doc->SizingElement = e;
  e->SetUserWidth(w);
  e->SetUserHeight(h);
  e->ApplyUserSize();
}

void RunOps(ht::THtDocument* doc, const std::vector<TOp>& ops, bool gtk) {
  for (const TOp& op : ops) {
    if (op.Kind == "resize")
      Resize(doc, op.Arg);
    else
      Ops()[op.Kind](doc, op.Arg, gtk);
  }
}

// Levels of documents below a frame: 0 without a nested document.
ht::Integer NestedLevels(ht::TIFrameElement* frame, ht::Integer depth = 0) {
  ht::THtDocument* inner = frame->InnerDocument();
  if (!inner || depth > 64) return 0;
  ht::Integer below = 0;
  EachElementInOrder(inner, false, [&](ht::TElement* e, size_t) {
    if (ht::Is<ht::TIFrameElement>(e))
      below = std::max(below, NestedLevels(static_cast<ht::TIFrameElement*>(e), depth + 1));
  });
  return 1 + below;
}

bool DescribePicture(ht::THtDocument*, ht::TElement* e, bool, std::string& row) {
  if (ht::Is<ht::TIFrameElement>(e)) {
    auto* frame = static_cast<ht::TIFrameElement*>(e);
    row = "nested=" + std::to_string(NestedLevels(frame)) + " w=" + LayoutNumber(e->ContentWidth) +
          " h=" + LayoutNumber(e->ContentHeight);
    return true;
  }
  if (!ht::Is<ht::TImageElement>(e)) return false;
  auto* img = static_cast<ht::TImageElement*>(e);
  row = std::string("state=") + (img->HI ? std::to_string(img->HI->LoadState.load()) : std::string("-")) +
        " w=" + LayoutNumber(e->ContentWidth) + " h=" + LayoutNumber(e->ContentHeight) +
        " src=" + JsonQuoted(e->GetAttribute(u"src"));
  return true;
}

void PrintRows(ht::THtDocument* doc, bool gtk) {
  EachElementInOrder(doc, false, [&](ht::TElement* e, size_t) {
    if (e == doc) return;
    std::string row;
    for (const ReplacedRow& describe : Rows())
      if (describe(doc, e, gtk, row)) {
        Print(ElementLabel(doc, e) + " " + row);
        return;
      }
  });
  ht::TElement* body = doc->Body() ? doc->Body() : doc;
  Print("html: " + ht::Utf16ToUtf8(body->InnerHTML()));
}

// Pictures and frame texts come from files in FILE's folder (and below), as a host would answer them.
void ReadFromFiles(ht::THtDocument* doc) {
  doc->OnGetImage = [](ht::THtDocument* Sender, const ht::String& Url, ht::TElement*) {
    ht::RawByteString bytes;
    if (!ht::ReadContentFile(Sender, Url, bytes)) return ht::THtBytes();
    return ht::THtBytes(bytes.begin(), bytes.end());
  };
  doc->OnGetUrl = [](ht::THtDocument* Sender, const ht::String& Url, ht::TElement*) {
    ht::String text;
    if (!ht::ReadContentTextFile(Sender, Url, text)) text.clear();
    return text;
  };
}

int Headless(const std::string& path, bool editor, bool log, const std::vector<TOp>& ops) {
  LayoutLayerUse layers;
  // An SVG picture is recorded by a document of its own, whose text is measured as the test canvas measures.
  MetaReferenceUse reference(ht::THtTestCanvas::ClassRef());
  constexpr ht::Integer kWidth = 800, kHeight = 600;
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::absolute(path, ec);
  if (ec) throw std::runtime_error("cannot open " + path);
  const ht::String text = ht::DecodeMarkupBytes(ReadInput(path));
  std::unique_ptr<ht::THtDocument> doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->CurrentFile = ht::Utf8ToUtf16(file.string());
  doc->EditorMode = editor;
  ReadFromFiles(doc.get());
  doc->SetInnerHTML(text);
  doc->RecalcIndexes();
  doc->CalcSize(kWidth, kHeight);
  // Nested documents paint onto the target of the document's scene: without one they would not paint (nor lay
  // out the frames inside them).
  ht::TObject target;
  doc->Scene.Canvas = &target;
  (void)PaintOnce(doc.get(), kWidth, kHeight);
  RunOps(doc.get(), ops, false);
  doc->RecalcStyles();
  doc->Recalc();
  const ht::String calls = PaintOnce(doc.get(), kWidth, kHeight);
  PrintRows(doc.get(), false);
  if (log) WriteText(calls);
  return 0;
}

// The viewer control in editor mode from the start, as the editor makes its documents.
class TReplacedPanel : public ht::THtPanel {
 public:
  TReplacedPanel(ht::TComponent* AOwner, bool Editor) : ht::THtPanel(AOwner) { fEditorMode = Editor; }
};

int Gtk(const std::string& path, bool editor, const std::vector<TOp>& ops) {
  BackendsUse backends;
  TDocumentLayerUse layers;
  ht::HtRequireDisplay();
  for (const ReplacedSetup& setup : Setups()) setup(true);
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::absolute(path, ec);
  if (ec) throw std::runtime_error("cannot open " + path);
  auto window = std::make_unique<TViewerWindow>(
      [editor](ht::TComponent* Owner) { return new TReplacedPanel(Owner, editor); });
  window->Panel->LoadFromFile(ht::Utf8ToUtf16(file.string()));
  ht::THtDocument* doc = window->ShowPainted();
  for (const TOp& op : ops) {
    RunOps(doc, {op}, true);
    (void)ht::HtProcessMessages();
  }
  window->Repaint();
  PrintRows(doc, true);
  CloseViewerWindow(std::move(window));
  return 0;
}

int ReplacedCommand(const Args& args) {
  if (args.empty() || args[0].rfind("--", 0) == 0) throw UsageError(std::string("usage: htcli ") + kReplacedUsage);
  bool gtk = false, editor = false, log = false;
  std::vector<std::string> opArgs;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--gtk")
      gtk = true;
    else if (args[i] == "--editor")
      editor = true;
    else if (args[i] == "--log")
      log = true;
    else if (args[i].rfind("--", 0) == 0)
      throw UsageError("unknown option " + args[i] + "; usage: htcli " + kReplacedUsage);
    else
      opArgs.push_back(args[i]);
  }
  if (gtk && log) throw UsageError(std::string("--log needs the test canvas (no --gtk); usage: htcli ") + kReplacedUsage);
  const std::vector<TOp> ops = ParseOps(opArgs);
  if (gtk) return Gtk(args[0], editor, ops);
  for (const ReplacedSetup& setup : Setups()) setup(false);
  return Headless(args[0], editor, log, ops);
}

}  // namespace

ReplacedRowRegistrar::ReplacedRowRegistrar(ReplacedRow Fn) { Rows().push_back(std::move(Fn)); }
ReplacedOpRegistrar::ReplacedOpRegistrar(const char* Kind, ReplacedOp Fn) { Ops()[Kind] = std::move(Fn); }
ReplacedSetupRegistrar::ReplacedSetupRegistrar(ReplacedSetup Fn) { Setups().push_back(std::move(Fn)); }

HTCLI_COMMAND("replaced", kReplacedUsage, ReplacedCommand);
HTCLI_REPLACED_ROW(DescribePicture);

}  // namespace htcli
