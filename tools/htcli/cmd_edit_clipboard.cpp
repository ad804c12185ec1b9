// htcli edit's clipboard commands (see cmd_edit_clipboard.h).
#include "cmd_edit_clipboard.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "document/document.h"
#include "editor/html_editor.h"
#include "htcli.h"
#include "markup/html_parser.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/clipboard_service.h"

namespace htcli {

namespace {

// Formats whose bytes are text (shown by "clipboard?").
bool IsTextTarget(const std::string& T) {
  // The first test matches a prefix, so "text/plain;charset=utf-8" counts as text; the other names
  // must match exactly.
  return T.rfind("text/", 0) == 0 || T == "UTF8_STRING" || T == "STRING" || T == "TEXT" || T == "COMPOUND_TEXT" ||
         T == "HTML Format" || T == "application/rtf" || T == "application/mathml+xml";
}

}  // namespace

TEditClipboard::~TEditClipboard() {
  // FMemory is set only by a first successful offer, so a session without offers leaves the
  // installed service alone.
  if (FMemory) ht::HtSetClipboardService(nullptr);
}

void TEditClipboard::Offer(const std::string& Arg) {
  // Splitting at the last "=" lets a target contain one: "text/plain;charset=utf-8=a.txt" gives
  // target "text/plain;charset=utf-8" and file "a.txt". The file name itself therefore cannot
  // contain "=".
  const size_t eq = Arg.rfind('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == Arg.size())
    throw UsageError("offer takes TARGET=FILE (split at the last \"=\")");
  const std::string target = Arg.substr(0, eq);
  // Read before any state changes, so an exception here leaves the clipboard and the earlier
  // offers as they were.
  std::string bytes = ReadInput(Arg.substr(eq + 1));
  if (!FMemory) {
    FMemory = std::make_shared<ht::THtMemoryClipboard>();
    ht::HtSetClipboardService(FMemory);
  }
  // What this program copied since the last offer is no longer on the clipboard once another program offers.
  if (FMemory->Owned()) FOffered.clear();
  // Successive offers add up to one clipboard with several formats. Offering a target again
  // replaces its bytes and keeps its place in the list.
  auto same = std::find_if(FOffered.begin(), FOffered.end(),
                           [&](const ht::THtClipboardFormat& F) { return F.Target == target; });
  if (same != FOffered.end())
    same->Data = std::move(bytes);
  else
    FOffered.push_back({target, std::move(bytes)});
  FMemory->SetFormats(FOffered);
  // Offered data has to look like another program's. If Owned() were still true at the next offer,
  // FOffered would be cleared and formats could not accumulate.
  FMemory->ReleaseOwnership();
}

void TEditClipboard::PrintClipboard() {
  ht::THtClipboardService& service = ht::HtClipboardService();
  const std::vector<std::string> targets = service.Targets();
  if (targets.empty()) PrintLine("clip -");
  for (const std::string& t : targets) {
    // A listed target may still yield no bytes: it prints size 0 and no text, while empty text
    // prints 0 followed by a quoted empty string. The size counts raw bytes, not characters.
    const std::optional<std::string> bytes = service.GetBytes(t);
    std::string line = "clip " + t + " " + std::to_string(bytes ? bytes->size() : 0);
    if (bytes && IsTextTarget(t)) line += " " + JsonQuoted(ht::Utf8ToUtf16(*bytes));
    PrintLine(line);
  }
}

// Returns false only for a name it doesn't know, without having touched the editor; failures
// inside a command surface as exceptions.
bool TEditClipboard::Command(ht::THtmlEditor& Editor, const std::string& Name, const std::string& Arg) {
  if (Name == "copy") {
    Editor.CopySelectiontoClipboard();
  } else if (Name == "cut") {
    Editor.CutSelectiontoClipboard();
  } else if (Name == "paste") {
    Editor.PastefromClipboard();
  } else if (Name == "paste-text") {
    Editor.PasteTextfromClipboard();
  } else if (Name == "paste-image") {
    Editor.PasteImageFromClipboard();
  } else if (Name == "offer") {
    Offer(Arg);
  } else if (Name == "clipboard?") {
    PrintClipboard();
  } else if (Name == "insert") {
    ht::TElement* e = Editor.AddHTMLAtCursor(FromUtf8(Arg));
    PrintLine("inserted " + (e ? ElementOrTextLabel(Editor.Doc(), e) : std::string("-")));
  } else if (Name == "clean") {
    // Here Arg names an input to read, whereas "insert" and "plain" take Arg itself as the
    // content.
    ht::String html = ht::DecodeMarkupBytes(ReadInput(Arg));
    Editor.CleanClipboardHTML(html);
    PrintLine("cleaned " + JsonQuoted(html));
  } else if (Name == "plain") {
    ht::String text = FromUtf8(Arg);
    // Converts text in place, so the line printed next shows the resulting HTML; the document is
    // not involved.
    ht::THtEditorCore::PlainTextToHTML(text, Editor.Options());
    PrintLine("plain " + JsonQuoted(text));
  } else {
    return false;
  }
  return true;
}

}  // namespace htcli
