// The root object class. Everything an owning list may free derives from it.
#pragma once

namespace ht {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

}  // namespace ht
