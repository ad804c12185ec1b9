// The element tree from the shell: an HTML file becomes a document's element tree, numbered in document order;
// edits insert new "span" elements or move existing ones, and the tree is printed with every element's Index.
#include <charconv>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "htcli.h"
#include "layout/layout_startup.h"
#include "markup/html_parser.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

// Takes the arguments after the file in threes and applies each triple to the parsed document in
// turn, then prints the tree once, so a later triple can refer to an element that an earlier one
// made. The functions after the unnamed namespace are helpers shared with other commands: one
// validates the size options, one builds and indexes the document, and LaidOutDocument chains the
// two and runs the layout. The element layer has to be started before a document is made and must
// outlive it.
constexpr const char* kUsage =
    "tree FILE.html [OP REF ID]...   OP: insert-after, insert-before, add, append-child; REF and ID are element "
    "ids (REF may be #document)";

ht::TElement* FindById(ht::TElement* root, const ht::String& id) {
  // The walk starts at root itself, and the first match wins, so a later element with a duplicate
  // id can't be reached.
  for (ht::TElement* e = root; e; e = e->NextElement())
    if (!e->IsTextNode() && e->GetAttribute(u"id") == id) return e;
  return nullptr;
}

// An Index as a number with four decimals ("2.0001", "-1.0000").
std::string IndexText(ht::Int64 index) {
  const bool negative = index < 0;
  // Negating in unsigned arithmetic keeps the lowest Int64 value from overflowing. The sign is
  // kept apart because the whole part may be zero: -5000 has magnitude 5000 and prints as
  // "-0.5000".
  const unsigned long long magnitude =
      negative ? 0ull - static_cast<unsigned long long>(index) : static_cast<unsigned long long>(index);
  char digits[32];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude / 10000);
  (void)ec;
  std::string out = negative ? "-" : "";
  out.append(digits, end);
  char frac[5];
  unsigned long long r = magnitude % 10000;
  // Filled from the right so that leading zeros stay: 20001 leaves r = 1, which becomes "0001" and
  // gives "2.0001".
  for (int i = 3; i >= 0; --i) {
    frac[i] = static_cast<char>('0' + r % 10);
    r /= 10;
  }
  frac[4] = 0;
  return out + "." + frac;
}

void Print(ht::THtDocument* doc) {
  std::string out;
  EachElementInOrder(doc, true, [&](ht::TElement* e, size_t depth) {
    out.append(depth * 2, ' ');
    out += ElementLabel(doc, e);
    out += '\t';
    out += IndexText(e->Index);
    out += '\n';
  });
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// An id already in the tree moves that element; an unknown one makes a new span carrying the id.
void ApplyOp(ht::THtDocument* doc, const std::string& op, const std::string& refId, const std::string& id) {
  ht::TElement* ref = refId == "#document" ? doc : FindById(doc, FromUtf8(refId));
  if (!ref) throw std::runtime_error("no element with id " + refId);
  const ht::String newId = FromUtf8(id);
  ht::TElement* moved = FindById(doc, newId);
  // Owns only a newly made element, so any throw below frees it; it stays null when an existing
  // element is moved.
  std::unique_ptr<ht::THtNode> made;
  if (!moved) {
    made = ht::THtNode::NewNode(ht::ElementClasses().GetElementClass(u"span"));
    moved = ht::AsElement(made.get());
    if (!moved) throw std::runtime_error("the tag registry gives no element class for span");
    moved->SetTag(u"span");
    moved->TagType = ht::htIdent;
    moved->SetAttr(u"id", newId);
    moved->Document = doc;
  }
  if (op == "insert-after" || op == "insert-before") {
    ht::TElement* parent = ref->Parent();
    if (!parent) throw std::runtime_error(op + ": " + refId + " has no parent");
    if (op == "insert-after")
      parent->InsertAfter(ref, moved);
    else
      parent->InsertBefore(ref, moved);
  } else if (op == "add") {
    ref->Add(moved);
  } else if (op == "append-child") {
    ref->AppendChild(moved);
  } else {
    // The name is checked only here, after REF is resolved, so a missing REF is reported first.
    // Earlier triples have been applied by then, but nothing is printed.
    throw UsageError("unknown operation " + op + "; usage: htcli " + kUsage);
  }
  (void)made.release();  // the tree owns it now
}

int Tree(const Args& args) {
  // The empty test comes first because size() - 1 would wrap around on an empty list.
  if (args.empty() || (args.size() - 1) % 3 != 0) throw UsageError(std::string("usage: htcli ") + kUsage);
  // Declared before the document so that it is destroyed after it.
  LayoutLayerUse layers;
  ht::String text = ht::DecodeMarkupBytes(ReadInput(args[0]));
  std::unique_ptr<ht::THtDocument> doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->CurrentFile = FromUtf8(args[0]);
  doc->Parse(text);
  // Indexes are computed once, before the operations, so the printed values show what the
  // insertions themselves assign.
  doc->RecalcIndexes();
  for (size_t i = 1; i < args.size(); i += 3) ApplyOp(doc.get(), args[i], args[i + 1], args[i + 2]);
  Print(doc.get());
  return 0;
}

HTCLI_COMMAND("tree", kUsage, Tree);

}  // namespace

std::string LayoutNumber(double v) {
  std::string s = ht::Utf16ToUtf8(ht::FloatToStrDigits(v, 2));
  // A small negative such as -0.001 rounds to "-0"; only that exact text is replaced, so "-0.5"
  // keeps its sign.
  return s == "-0" ? "0" : s;
}

ht::Integer SizeArgument(const std::string& value, const char* usage) {
  const double v = ParseNumber(value);
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
  // check precedes the cast because converting an out-of-range double to an integer is undefined.
  if (!(v >= 0 && v <= 1e6)) throw UsageError(std::string("size out of range: ") + value + "; usage: htcli " + usage);
  return static_cast<ht::Integer>(v);
}

ht::TObject* HeadlessHost() {
  // One object serves every call and lives until the program exits, so callers must not delete it.
  static ht::TObject host;
  return &host;
}

ClientSize ClientSizeOptions(const Args& args, const char* usage) {
  // The file plus name and value pairs make an odd count, which guarantees that args[i + 1] exists
  // in the loop. A repeated option overwrites the earlier value.
  if (args.empty() || args.size() % 2 != 1) throw UsageError(std::string("usage: htcli ") + usage);
  ClientSize size;
  for (size_t i = 1; i < args.size(); i += 2) {
    if (args[i] == "--width") {
      size.Width = SizeArgument(args[i + 1], usage);
    } else if (args[i] == "--height") {
      size.Height = SizeArgument(args[i + 1], usage);
      size.HeightGiven = true;
    } else {
      throw UsageError("unknown option " + args[i] + "; usage: htcli " + usage);
    }
  }
  return size;
}

std::unique_ptr<ht::THtDocument> ParsedDocument(const std::string& path, const ht::THtCanvasMeta* Canvas,
                                                ht::TObject* Host) {
  const ht::String text = ht::DecodeMarkupBytes(ReadInput(path));
  std::unique_ptr<ht::THtDocument> doc =
      ht::Construct<ht::THtDocument>(Canvas ? Canvas : ht::THtTestCanvas::ClassRef());
  // Control and CurrentFile are set before Parse so that both are in place while the markup is
  // read.
  doc->Control = Host;
  doc->CurrentFile = FromUtf8(path);
  doc->Parse(text);
  doc->RecalcIndexes();
  return doc;
}

std::unique_ptr<ht::THtDocument> LaidOutDocument(const Args& args, const char* usage, bool WholePass,
                                                 ht::TObject* Host, const ht::THtCanvasMeta* Canvas) {
  // The options are checked before the file is read, so a bad option fails without parsing
  // anything.
  const ClientSize size = ClientSizeOptions(args, usage);
  std::unique_ptr<ht::THtDocument> doc = ParsedDocument(args[0], Canvas, Host);
  if (WholePass)
    doc->CalcSize(size.Width, size.Height);
  else
    doc->CalcSizeToBoxStep(size.Width, size.Height);
  return doc;
}

LayoutLayerUse::LayoutLayerUse() { ht::ElementsStartup(); }
LayoutLayerUse::~LayoutLayerUse() { ht::ElementsShutdown(); }

void EachElementInOrder(ht::THtDocument* doc, bool WithText, const std::function<void(ht::TElement*, size_t)>& Visit) {
    // Children are pushed last to first, so the first child is popped next and its whole subtree
    // is visited before its sibling. Visit runs before the children are read, so changes it makes
    // to them affect the walk.
    std::vector<std::pair<ht::TElement*, size_t>> stack{{doc, 0}};
    while (!stack.empty()) {
      auto [e, depth] = stack.back();
      stack.pop_back();
      // Children are filtered when pushed, so this test matters only for the starting element.
      if (!WithText && e->IsTextNode()) continue;
      Visit(e, depth);
      // Text children left out are never stacked: a body of 200,000 lines would stack them all at once.
      for (ht::Integer i = e->Count() - 1; i >= 0; --i)
        if (ht::TElement* child = ht::AsElement(e->GetNode(i)); child && (WithText || !child->IsTextNode()))
          stack.emplace_back(child, depth + 1);
    }
  }

  std::string ElementLabel(ht::THtDocument* doc, ht::TElement* e) {
    if (e == doc) return "#document";
    if (e->IsTextNode()) return "#text";
    std::string label = ht::Utf16ToUtf8(e->Tag());
    const ht::String& id = e->GetAttribute(u"id");
    if (!id.empty()) label += "#" + ht::Utf16ToUtf8(id);
    return label;
  }

  }  // namespace htcli
