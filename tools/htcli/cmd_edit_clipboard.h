// htcli edit's clipboard commands:
//   copy  cut  paste  paste-text  paste-image   the editor's clipboard operations
//   offer:TARGET=FILE   FILE's bytes offered as format TARGET (split at the last "=") on an in-process clipboard, as
//                       another program's; without any offer the commands use the display's clipboard
//   clipboard?          one line per offered format: clip TARGET BYTES, with its text as a JSON string for text
//                       formats ("clip -" when nothing is offered)
//   insert:HTML         AddHTMLAtCursor; prints "inserted LABEL" or "inserted -"
//   clean:FILE          FILE's text through CleanClipboardHTML; prints cleaned "..."
//   plain:TEXT          TEXT through PlainTextToHTML under the editor's options; prints plain "..."
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/clipboard_service.h"

namespace ht {
class THtmlEditor;
}

namespace htcli {

class TEditClipboard {
 public:
  TEditClipboard() = default;
  // Puts the display's clipboard back when offers installed the in-process one.
  ~TEditClipboard();
  TEditClipboard(const TEditClipboard&) = delete;
  TEditClipboard& operator=(const TEditClipboard&) = delete;

  // Runs a clipboard command; False when Name is none of them.
  bool Command(ht::THtmlEditor& Editor, const std::string& Name, const std::string& Arg);

 private:
  void Offer(const std::string& Arg);
  void PrintClipboard();
  std::shared_ptr<ht::THtMemoryClipboard> FMemory;
  std::vector<ht::THtClipboardFormat> FOffered;
};

}  // namespace htcli
