// The document's queries from the shell. "query FILE.html [--width N] Q..." lays the document out on the test canvas
// (800 x 600 unless --width is given) and answers each query in order:
//
//   id ID                    id LABEL                 the first element with that id
//   ids ID                   ids LABEL...             every element with that id
//   attr NAME VALUE          attr LABEL...            every element whose attribute NAME is VALUE (absent = empty)
//   tag N                    tag LABEL                the N-th tagged element (0: the document)
//   pos N, pos-right N       pos LABEL                the element at a document-wide character position
//   words, letters           word START "TEXT" ...    every word (letters: every word that starts with a letter)
//   find TEXT POS down|up case|nocase REF
//                            find LABEL POS           text searched from REF (an id, or ID>K) at POS
//   toc                      toc HTML                 the table of contents
//   search WORDS             search HTML              the search result for the words (one argument)
//   form                     form NAME=VALUE ..., valid 0|1
//   set NAME=VALUE           (nothing)                writes the value through the form values
//
// Labels are those of "htcli tree", a text node its parent's label followed by ">#text"; no element is "-" and an
// empty list is "-". START is the word's document-wide start, TEXT JSON-quoted.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/form_values.h"
#include "htcli.h"
#include "layout/element.h"
#include "layout/line_blocks.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"

namespace htcli {

namespace {

constexpr const char* kUsage =
    "query FILE.html [--width N] Q...  (Q: id ID, ids ID, attr NAME VALUE, tag N, pos N, pos-right N, words, letters, "
    "find TEXT POS down|up case|nocase REF, toc, search WORDS, form, set NAME=VALUE)";

// The answers are written once all queries ran: a refused query leaves nothing half-printed.
std::string gOutput;

void Print(const std::string& line) {
  gOutput += line;
  gOutput += '\n';
}

ht::Integer Whole(const std::string& value) {
  const double v = ParseNumber(value);
  if (!(std::abs(v) <= 2147483647.0) || v != std::trunc(v))
    throw UsageError("not a whole number: " + value + "; usage: htcli " + kUsage);
  return static_cast<ht::Integer>(v);
}

std::string Labels(ht::THtDocument* doc, ht::THtNodeList& list) {
  std::string out;
  for (ht::Integer i = 0; i < list.Count(); ++i)
    out += (out.empty() ? "" : " ") + ElementOrTextLabel(doc, ht::AsElement(list.GetNode(i)));
  return out.empty() ? "-" : out;
}

// Reads the arguments one query at a time.
class TQueryReader {
 public:
  explicit TQueryReader(const std::vector<std::string>& Items) : FItems(Items) {}
  bool Done() const { return FAt >= FItems.size(); }
  const std::string& Next(const std::string& Query) {
    if (Done()) throw UsageError(Query + " needs more arguments; usage: htcli " + kUsage);
    return FItems[FAt++];
  }

 private:
  const std::vector<std::string>& FItems;
  size_t FAt = 0;
};

void Words(ht::THtDocument* doc, bool LettersOnly) {
  ht::THtWord w;
  w.StartBlock = nullptr;
  for (bool found = doc->GetNextWord(w, LettersOnly); found; found = doc->GetNextWord(w, LettersOnly))
    Print("word " + std::to_string(w.AbsoluteStart()) + " " + JsonQuoted(w.Text()));
}

void Find(ht::THtDocument* doc, TQueryReader& Reader) {
  const ht::String text = FromUtf8(Reader.Next("find"));
  ht::Integer pos = Whole(Reader.Next("find"));
  const std::string direction = Reader.Next("find");
  const std::string matchCase = Reader.Next("find");
  if (direction != "down" && direction != "up")
    throw UsageError("not down or up: " + direction + "; usage: htcli " + kUsage);
  if (matchCase != "case" && matchCase != "nocase")
    throw UsageError("not case or nocase: " + matchCase + "; usage: htcli " + kUsage);
  ht::TElement* start = ElementByRef(doc, Reader.Next("find"), kUsage);
  ht::TElement* found = doc->FindText(text, pos, start, direction == "down", matchCase == "case");
  Print("find " + ElementOrTextLabel(doc, found) + " " + std::to_string(pos));
}

void Form(ht::THtDocument* doc) {
  ht::TFormValuesList* values = doc->FormValues();
  for (ht::Integer i = 0; i < values->Count(); ++i) Print("form " + ht::Utf16ToUtf8(values->Strings(i)));
  Print(std::string("valid ") + (doc->FormValid() ? "1" : "0"));
}

void SetValue(ht::THtDocument* doc, const std::string& Line) {
  if (Line.find('=') == std::string::npos || Line[0] == '=')
    throw UsageError("not NAME=VALUE: " + Line + "; usage: htcli " + kUsage);
  ht::TStringList list;
  list.Add(FromUtf8(Line));
  doc->SetFormValues(list);
}

void RunQuery(ht::THtDocument* doc, const std::string& Query, TQueryReader& Reader) {
  if (Query == "id") {
    Print("id " + ElementOrTextLabel(doc, doc->GetElementbyId(FromUtf8(Reader.Next(Query)))));
  } else if (Query == "ids") {
    ht::THtNodeList list(false);
    doc->GetElementsbyID(FromUtf8(Reader.Next(Query)), list);
    Print("ids " + Labels(doc, list));
  } else if (Query == "attr") {
    const ht::String name = FromUtf8(Reader.Next(Query));
    const ht::String value = FromUtf8(Reader.Next(Query));
    ht::THtNodeList list(false);
    doc->GetElementsbyAttr(name, value, list);
    Print("attr " + Labels(doc, list));
  } else if (Query == "tag") {
    Print("tag " + ElementOrTextLabel(doc, doc->ElementbyAbsoluteTagIndex(Whole(Reader.Next(Query)))));
  } else if (Query == "pos" || Query == "pos-right") {
    const ht::Integer at = Whole(Reader.Next(Query));
    Print("pos " + ElementOrTextLabel(doc, doc->GetElementbyAbsolutePosition(at, Query == "pos-right")));
  } else if (Query == "words" || Query == "letters") {
    Words(doc, Query == "letters");
  } else if (Query == "find") {
    Find(doc, Reader);
  } else if (Query == "toc") {
    Print("toc " + ht::Utf16ToUtf8(doc->CreateTableofContents()));
  } else if (Query == "search") {
    Print("search " + ht::Utf16ToUtf8(doc->CreateSearchResult(FromUtf8(Reader.Next(Query)), false)));
  } else if (Query == "form") {
    Form(doc);
  } else if (Query == "set") {
    SetValue(doc, Reader.Next(Query));
  } else {
    throw UsageError("unknown query " + Query + "; usage: htcli " + kUsage);
  }
}

int QueryCommand(const Args& args) {
  ht::Integer width = 800;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    // Options stand before the first query: a query's own argument may be any text.
    if (args[i] == "--width" && rest.size() <= 1) {
      if (i + 1 >= args.size()) throw UsageError(std::string("usage: htcli ") + kUsage);
      width = SizeArgument(args[++i], kUsage);
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.size() < 2) throw UsageError(std::string("usage: htcli ") + kUsage);
  LayoutLayerUse layers;
  std::unique_ptr<ht::THtDocument> doc = LayOutFile(rest[0], width, 600);
  const std::vector<std::string> queries(rest.begin() + 1, rest.end());
  TQueryReader reader(queries);
  gOutput.clear();
  while (!reader.Done()) {
    const std::string query = reader.Next("query");
    RunQuery(doc.get(), query, reader);
  }
  std::fwrite(gOutput.data(), 1, gOutput.size(), stdout);
  return 0;
}

}  // namespace

HTCLI_COMMAND("query", kUsage, QueryCommand);

}  // namespace htcli
