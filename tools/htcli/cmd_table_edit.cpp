// Table editing from the shell: "table-edit" lays an HTML file out as "layout" does (test canvas, headless host),
// then runs the operations in order on the first table (or the one with --id), each as its caller would (the
// operation itself restyles and relays out). An operation that raises prints "error: MESSAGE" and the next one runs.
// At the end it prints the table's outer HTML on one line, "removed" when an operation deleted the table, or with
// --csv the table's tab-separated export exactly as the table gives it.
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/document_companions.h"
#include "elements/tables/table_elements.h"
#include "htcli.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kTableEditUsage =
    "table-edit FILE.html [--id ID] [--csv] [--width N] [--height N] OP... (OP: cols=N rows=N "
    "insert-col:I:TEXT:WIDTH insert-row:I:TEXT delete-col:I delete-row:I move-col:I:J colspan:ROW:COL:N "
    "rowspan:ROW:COL:N trim-colspans col-style:I:CSS sort:I group:I ungroup:FIELD:I marks:X:Y)";

enum class OpKind {
  Cols, Rows, InsertCol, InsertRow, DeleteCol, DeleteRow, MoveCol, ColSpan, RowSpan, TrimColSpans, ColStyle, Sort,
  Group, Ungroup, Marks
};

struct Op {
  OpKind Kind;
  std::vector<ht::Integer> N;  // the numbers, in the order written
  std::string Text;            // TEXT, CSS or FIELD
  std::string Width;           // insert-col's WIDTH
};

[[noreturn]] void Bad(const std::string& what) {
  throw UsageError(what + "; usage: htcli " + kTableEditUsage);
}

// A whole number (a sign allowed) within a million either way.
ht::Integer Number(const std::string& s, const std::string& op) {
  long long v = 0;
  const char* end = s.data() + s.size();
  const auto [p, ec] = std::from_chars(s.data(), end, v);
  if (s.empty() || ec != std::errc() || p != end || v < -1000000 || v > 1000000) Bad("bad number in " + op);
  return static_cast<ht::Integer>(v);
}

std::vector<std::string> Split(const std::string& s, size_t parts) {
  // The last part takes the rest, colons and all.
  std::vector<std::string> out;
  size_t start = 0;
  while (out.size() + 1 < parts) {
    const size_t colon = s.find(':', start);
    if (colon == std::string::npos) break;
    out.push_back(s.substr(start, colon - start));
    start = colon + 1;
  }
  out.push_back(s.substr(start));
  return out;
}

Op ParseOp(const std::string& a) {
  const auto numbers = [&](OpKind kind, size_t count) {
    std::vector<std::string> parts = Split(a, count + 1);
    if (parts.size() != count + 1) Bad("bad operation " + a);
    Op op{kind, {}, {}, {}};
    for (size_t i = 1; i < parts.size(); ++i) op.N.push_back(Number(parts[i], a));
    return op;
  };
  if (a.rfind("cols=", 0) == 0) return Op{OpKind::Cols, {Number(a.substr(5), a)}, {}, {}};
  if (a.rfind("rows=", 0) == 0) return Op{OpKind::Rows, {Number(a.substr(5), a)}, {}, {}};
  if (a == "trim-colspans") return Op{OpKind::TrimColSpans, {}, {}, {}};
  const std::string name = a.substr(0, a.find(':'));
  if (name == a) Bad("bad operation " + a);
  if (name == "insert-col") {
    // TEXT may hold colons: WIDTH is what follows the last one.
    const std::string rest = a.substr(name.size() + 1);
    const size_t first = rest.find(':'), last = rest.rfind(':');
    if (first == std::string::npos || first == last) Bad("bad operation " + a);
    return Op{OpKind::InsertCol, {Number(rest.substr(0, first), a)}, rest.substr(first + 1, last - first - 1),
              rest.substr(last + 1)};
  }
  if (name == "insert-row" || name == "col-style") {
    std::vector<std::string> parts = Split(a, 3);
    if (parts.size() != 3) Bad("bad operation " + a);
    return Op{name == "insert-row" ? OpKind::InsertRow : OpKind::ColStyle, {Number(parts[1], a)}, parts[2], {}};
  }
  if (name == "ungroup") {
    const std::string rest = a.substr(name.size() + 1);
    const size_t last = rest.rfind(':');
    if (last == std::string::npos) Bad("bad operation " + a);
    return Op{OpKind::Ungroup, {Number(rest.substr(last + 1), a)}, rest.substr(0, last), {}};
  }
  if (name == "delete-col") return numbers(OpKind::DeleteCol, 1);
  if (name == "delete-row") return numbers(OpKind::DeleteRow, 1);
  if (name == "move-col") return numbers(OpKind::MoveCol, 2);
  if (name == "colspan") return numbers(OpKind::ColSpan, 3);
  if (name == "rowspan") return numbers(OpKind::RowSpan, 3);
  if (name == "sort") return numbers(OpKind::Sort, 1);
  if (name == "group") return numbers(OpKind::Group, 1);
  if (name == "marks") return numbers(OpKind::Marks, 2);
  Bad("unknown operation " + a);
}

ht::TTableElement* FindTable(ht::THtDocument* doc, const std::optional<std::string>& id) {
  ht::TTableElement* found = nullptr;
  EachElementInOrder(doc, false, [&](ht::TElement* e, size_t) {
    if (found || !ht::Is<ht::TTableElement>(e)) return;
    if (!id || ht::Utf16ToUtf8(e->GetAttribute(u"id")) == *id) found = static_cast<ht::TTableElement*>(e);
  });
  return found;
}

// The document as its next paint would find it: styles and layout brought up to date, then one paint, so that the
// pointer meets what is on screen.
void PaintNow(ht::THtDocument* doc, ht::Integer width, ht::Integer height) {
  if (doc->Changed) doc->RecalcStyles();
  if (doc->NeedRecalc) doc->Recalc();
  (void)PaintOnce(doc, width, height);
}

std::string Marks(ht::THtDocument* doc, ht::TTableElement* t, const Op& op, ht::Integer width, ht::Integer height) {
  doc->DesignerGrid = true;
  doc->Options.Include(ht::hoAddColMarks);
  doc->Options.Include(ht::hoAddRowMarks);
  PaintNow(doc, width, height);
  if (!doc->Event) doc->Event = std::make_unique<ht::THtMouseEvent>();
  // The draw information the paint walk hands the table: from the root's zeroed one, each ancestor's drawing offset
  // and content origin, as the pointer walk passes them down.
  std::vector<ht::TElement*> chain;
  for (ht::TElement* p = t->Parent(); p; p = p->Parent()) chain.push_back(p);
  ht::THtDrawInfo di;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    ht::THtDrawInfo own = di;
    (*it)->AdjustDrawOffset(own);
    di = (*it)->ContentDrawInfo(own);
  }
  (void)t->MouseMove(op.N[0], op.N[1], ht::TShiftState(), false, di);
  return "marks " + std::to_string(t->AddRowMark) + " " + std::to_string(t->AddColMark) + "\n";
}

void Run(ht::THtDocument* doc, ht::TTableElement* t, const Op& op, ht::Integer width, ht::Integer height,
         std::string& out) {
  const auto text = [](const std::string& s) { return FromUtf8(s); };
  switch (op.Kind) {
    case OpKind::Cols: t->SetColCount(op.N[0]); break;
    case OpKind::Rows: t->SetRowCount(op.N[0]); break;
    case OpKind::InsertCol: (void)t->InsertCol(op.N[0], text(op.Text), text(op.Width)); break;
    case OpKind::InsertRow: t->InsertRow(op.N[0], text(op.Text)); break;
    case OpKind::DeleteCol: t->DeleteCol(op.N[0]); break;
    case OpKind::DeleteRow: t->DeleteRow(op.N[0]); break;
    case OpKind::MoveCol: t->MoveColumn(op.N[0], op.N[1]); break;
    case OpKind::ColSpan:
    case OpKind::RowSpan: {
      ht::TTableCell* c = t->GetCells(op.N[1], op.N[0]);
      if (!c) throw ht::Exception(ht::String(u"No cell there"));
      if (op.Kind == OpKind::ColSpan)
        c->SetColSpan(op.N[2]);
      else
        c->SetRowSpan(op.N[2]);
      break;
    }
    case OpKind::TrimColSpans: t->RemoveUnecessaryColspans(); break;
    case OpKind::ColStyle: t->SetColumnStyle(op.N[0], text(op.Text)); break;
    case OpKind::Sort: t->SetSortColumn(op.N[0]); break;
    case OpKind::Group: t->Group(op.N[0]); break;
    case OpKind::Ungroup: t->Ungroup(text(op.Text), op.N[0]); break;
    case OpKind::Marks: out += Marks(doc, t, op, width, height); break;
  }
}

// The outer HTML on one line: each line break goes with the indentation after it.
std::string OneLine(const ht::String& html) {
  const std::string s = ht::Utf16ToUtf8(html);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      while (i + 1 < s.size() && (s[i + 1] == '\r' || s[i + 1] == '\n' || s[i + 1] == ' ' || s[i + 1] == '\t')) ++i;
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

int TableEditCommand(const Args& args) {
  if (args.empty()) Bad("no file");
  Args layoutArgs{args[0]};
  std::optional<std::string> id;
  bool csv = false;
  std::vector<Op> ops;
  ht::Integer width = 800, height = 600;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--csv") {
      csv = true;
    } else if (a == "--id" || a == "--width" || a == "--height") {
      if (i + 1 >= args.size()) Bad(a + " without its value");
      const std::string& v = args[++i];
      if (a == "--id") {
        id = v;
      } else {
        (a == "--width" ? width : height) = SizeArgument(v, kTableEditUsage);
        layoutArgs.push_back(a);
        layoutArgs.push_back(v);
      }
    } else if (a.rfind("--", 0) == 0) {
      Bad("unknown option " + a);
    } else {
      ops.push_back(ParseOp(a));
    }
  }
  LayoutLayerUse layers;
  std::unique_ptr<ht::THtDocument> doc = LaidOutDocument(layoutArgs, kTableEditUsage, true, HeadlessHost());
  ht::TTableElement* table = FindTable(doc.get(), id);
  if (!table) throw UsageError(id ? "no table with id " + *id : std::string("no table"));
  // Deleting the last row frees the table: the document reports each element it loses.
  bool removed = false;
  doc->OnElementDeleted = [&](ht::TElement* e) {
    if (e == table) removed = true;
  };
  std::string out;
  for (const Op& op : ops) {
    if (removed) {
      out += "error: no table\n";
      continue;
    }
    try {
      Run(doc.get(), table, op, width, height, out);
    } catch (const ht::Exception& e) {
      out += "error: " + ht::Utf16ToUtf8(e.Message()) + "\n";
    }
  }
  doc->OnElementDeleted = nullptr;
  if (removed)
    out += "removed\n";
  else if (csv)
    out += ht::Utf16ToUtf8(table->AsCSV());
  else
    out += OneLine(table->GetOuterHTML()) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

HTCLI_COMMAND("table-edit", kTableEditUsage, TableEditCommand);

}  // namespace
}  // namespace htcli
