// TChatNode: the markup node that writes a message back as HTML with the addresses in its text replaced (only
// text is scanned: tags, attribute values, comments, scripts and style blocks are written as they are).
#pragma once

#include "app/chat_producer.h"
#include "markup/node.h"

namespace ht {

class TChatNode : public THtmlNode {
  HT_DECLARE_CLASS(TChatNode, THtmlNode)
 public:
  // Only the root's is used: the nodes under it write their text through it.
  TURLReplaceProc UrlProc;
  void FastInnerHTML(TFastString& FS) override;
};

}  // namespace ht
