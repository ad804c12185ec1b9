// The developer driver: runs one layer of the engine from the shell.
//
// Each cmd_<area>.cpp registers its subcommands with HTCLI_COMMAND. A command gets its arguments (UTF-8, without
// the subcommand name) and returns the exit code; it writes UTF-8 to stdout. It reports bad input by throwing
// (UsageError or any exception): the driver prints one line on stderr and exits with 1.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/types.h"

namespace ht {
class THtCanvas;
class THtCanvasMeta;
class THtDocument;
class TObject;
class TElement;
class TMathElement;
class TStyledHTMLNode;
}  // namespace ht

namespace htcli {

using Args = std::vector<std::string>;
using CommandFn = std::function<int(const Args&)>;

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CommandRegistrar {
  CommandRegistrar(const char* name, const char* usage, CommandFn fn);
};

#define HTCLI_CONCAT2(a, b) a##b
#define HTCLI_CONCAT(a, b) HTCLI_CONCAT2(a, b)
#define HTCLI_COMMAND(name, usage, fn) \
  static ::htcli::CommandRegistrar HTCLI_CONCAT(htcliRegistrar_, __LINE__)(name, usage, fn)

// Reads a file's bytes, or standard input for "-". Throws with a one-line message when it can't.
std::string ReadInput(const std::string& path);
// The same bytes for a command that only reads them once: a regular file is mapped instead of copied into a cleared
// buffer (a large document's bytes are then read straight from the page cache).
class InputBytes {
 public:
  explicit InputBytes(const std::string& path);
  ~InputBytes();
  InputBytes(const InputBytes&) = delete;
  InputBytes& operator=(const InputBytes&) = delete;
  std::string_view View() const { return mapped_ ? std::string_view(mapped_, size_) : std::string_view(copy_); }

 private:
  const char* mapped_ = nullptr;
  size_t size_ = 0;
  std::string copy_;
};
// Writes engine text to stdout as UTF-8.
void WriteText(ht::StringView text);
void WriteLine(const ht::String& text);
// A UTF-8 line written and flushed at once, so that a driver reading the output sees it before the next command.
void PrintLine(const std::string& line);
ht::String FromUtf8(const std::string& s);
// Text as UTF-8 with CR and LF written as \r and \n, so that it stays on one output line.
std::string EscapedLineBreaks(const ht::String& s);
// A whole argument read as a number (no locale); throws UsageError "not a number: ..." otherwise.
double ParseNumber(const std::string& s);
// An element as the tree commands name it: "#document", "#text", or the tag with "#id" when it has an id.
std::string ElementLabel(ht::THtDocument* doc, ht::TElement* e);
// A number as the layout commands print it: at most two decimals, no locale, never a negative zero.
std::string LayoutNumber(double v);
// A --width or --height value of a layout command: a number from 0 to 1,000,000 (the fraction dropped); throws
// UsageError "size out of range: ..." with the command's usage otherwise.
ht::Integer SizeArgument(const std::string& value, const char* usage);
// The host control of documents the layout commands lay out: headless bars, no window.
ht::TObject* HeadlessHost();
// The client size of FILE [--width N] [--height N]: 800 x 600 unless given; HeightGiven tells whether --height was.
// Throws UsageError with usage on other arguments.
struct ClientSize {
  ht::Integer Width = 800, Height = 600;
  bool HeightGiven = false;
};
ClientSize ClientSizeOptions(const Args& args, const char* usage);
// FILE (or "-") parsed into a new document on the canvas class Canvas (the test canvas when nil) with Host as its
// control; CurrentFile is FILE. The caller holds the element layer (LayoutLayerUse) for the document's life.
std::unique_ptr<ht::THtDocument> ParsedDocument(const std::string& path, const ht::THtCanvasMeta* Canvas,
                                                ht::TObject* Host);
// FILE [--width N] [--height N] parsed as ParsedDocument parses it and laid out at that client size: the whole pass,
// or up to the box step. Throws UsageError with usage on other arguments.
std::unique_ptr<ht::THtDocument> LaidOutDocument(const Args& args, const char* usage, bool WholePass,
                                                 ht::TObject* Host, const ht::THtCanvasMeta* Canvas = nullptr);
// The graphics back-ends started for the life of a command (cmd_backends.cpp); fonts come from the fontconfig
// configuration in force (FONTCONFIG_FILE when set). Commands draw on the GDI+ canvas unless they name another:
// while it lives the process default canvas class is THtCanvasGP, except with KeepChoice, which keeps what the
// back-ends' start-up chose (TAMBERLOOK_CANVAS and the rule).
// The canvas class a command's "--canvas NAME" names: "gp", "gdi", "d2d" or "default" (the class the back-ends'
// start-up chose: a BackendsUse with KeepChoice must be alive); null for another name. Throws when the Direct2D
// canvas is named and cannot come up.
const ht::THtCanvasMeta* NamedCanvasClass(const std::string& Name);
struct BackendsUse {
  explicit BackendsUse(bool KeepChoice = false);
  ~BackendsUse();
  BackendsUse(const BackendsUse&) = delete;
  BackendsUse& operator=(const BackendsUse&) = delete;

 private:
  const ht::THtCanvasMeta* FSavedDefault = nullptr;
  bool FReplaced = false;
};
// The reference class of plain recording canvases (the class that measures their text, as in a recorded SVG
// picture) set to Canvas for the life of a command, and the one before put back (cmd_pages.cpp).
struct MetaReferenceUse {
  explicit MetaReferenceUse(const ht::THtCanvasMeta* Canvas);
  ~MetaReferenceUse();
  MetaReferenceUse(const MetaReferenceUse&) = delete;
  MetaReferenceUse& operator=(const MetaReferenceUse&) = delete;
  const ht::THtCanvasMeta* Saved;
};
// The element layer started for the life of a command (cmd_tree.cpp, as the element helpers above).
struct LayoutLayerUse {
  LayoutLayerUse();
  ~LayoutLayerUse();
  LayoutLayerUse(const LayoutLayerUse&) = delete;
  LayoutLayerUse& operator=(const LayoutLayerUse&) = delete;
};
// Every element of the document in document order with its depth (the document 0), text elements included only
// with WithText. An explicit stack, so a deep tree does not recurse.
void EachElementInOrder(ht::THtDocument* doc, bool WithText, const std::function<void(ht::TElement*, size_t)>& Visit);
// Requires between min and max arguments; throws UsageError with the command's usage otherwise.
void RequireArgs(const Args& args, size_t min, size_t max, const char* usage);

// "paint FILE.html": the canvas calls of one paint of a laid-out document (cmd_paint_document.cpp); "paint" with
// two file arguments is the canvas-script form.
int PaintDocumentCommand(const Args& args);
// "paint SCRIPT OUT.png --canvas d2d": the script drawn by the Direct2D canvas (cmd_paint_d2d.cpp); Present draws
// the window scenes through a presenter, LoseTarget > 0 makes that EndDraw ask for a new target.
int PaintD2DCommand(const std::string& file, const std::string& out, int width, int height, bool present,
                    int loseTarget);
// A W x H picture drawn by the GDI+ canvas in one scene over it and written to Out as PNG: opaque white under the
// drawing when White, else transparent (cmd_backends.cpp; the back-ends must be started).
void WritePictureGP(int W, int H, bool White, const std::function<void(ht::THtCanvas&)>& Draw, const std::string& Out);
// FILE.html (or "-") laid out on the test canvas for a client area of Width x Height, as "htcli paint" lays it
// out (cmd_paint_document.cpp; the element layer must be started, LayoutLayerUse).
std::unique_ptr<ht::THtDocument> LayOutFile(const std::string& path, ht::Integer width, ht::Integer height);
// One paint of a laid-out document on its test canvas, inside a scene over the Width x Height viewport: the root's
// BeforePaint, then Draw of the root flow with a zeroed draw info. Answers the canvas calls of the paint itself (not
// those that start and end the scene), in the test canvas's notation. Hit testing answers for this paint.
ht::String PaintOnce(ht::THtDocument* doc, ht::Integer width, ht::Integer height);
// A whole number between 0 and max given as an option's value; UsageError naming the command's usage otherwise.
ht::Integer WholeArgument(const std::string& value, double max, const char* usage);
// An element as the document commands name it: ElementLabel, a text node as its parent's label followed by ">#text",
// nil as "-" (cmd_selection.cpp).
std::string ElementOrTextLabel(ht::THtDocument* doc, ht::TElement* e);
// The element a reference names: an id, or ID>K for the K-th child node of that element (from 0, text nodes
// counted). UsageError when there is none.
ht::TElement* ElementByRef(ht::THtDocument* doc, const std::string& ref, const char* usage);
// A formula element as "htcli math" names it: "#" and its id, else the path of element-child indexes from the root
// ("r", "r.0.1"); "-" for nil.
std::string MathElementLabel(const ht::TMathElement* e);
// Text as a JSON string literal: quotes, backslashes and control characters escaped, a lone surrogate as \uXXXX,
// everything else as UTF-8.
std::string JsonQuoted(const ht::String& text);
// A computed-style value of Node as "htcli style" prints it: a getter by its own name (box getters see the node's
// box deltas and size flags), else a property by its CSS name.
ht::String ComputedStyleValue(ht::TStyledHTMLNode& Node, const ht::String& Getter);

}  // namespace htcli
