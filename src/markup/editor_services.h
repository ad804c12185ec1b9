// The editing services that the editor, the document's spell marking and the editing toolbars use without depending
// on their implementations, and the three process-wide references through which those layers find them. Other
// layers create the services and store them here; an empty reference means the service is absent, so every user
// tests the reference first. The references are set and read on the main thread; the markup layer's shut-down
// clears them (ClearEditorServices), which frees services nobody else holds.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/types.h"

namespace ht {

class TObject;
class TStream;

class IHtLiveSpellChecker {
 public:
  virtual ~IHtLiveSpellChecker() = default;
  // True when AWord is spelled correctly in the language ALang.
  virtual bool CheckWord(const String& AWord, const String& ALang) = 0;
  virtual std::vector<String> Suggest(const String& AWord, const String& ALang) = 0;
  // True when an automatic correction exists; it is returned in ANewWord.
  virtual bool Autocorrect(const String& AWord, String& ANewWord, const String& ALang) = 0;
  // Adds the word to the user's word list.
  virtual void AddWord(const String& AWord) = 0;
};

class IHtWordPredictor {
 public:
  virtual ~IHtWordPredictor() = default;
  // The predicted word after the text Prefix, given the beginning Starts already typed; empty when none.
  virtual String Predict(const String& Prefix, const String& Starts) = 0;
  // Learns word sequences from a text.
  virtual void Parse(const String& Text) = 0;
  virtual void SavetoStream(TStream& AStream) = 0;
  virtual void SavetoFile(const String& AFileName) = 0;
  virtual void LoadfromStream(TStream& AStream) = 0;
  virtual void LoadfromFile(const String& AFileName) = 0;
};

class IHtPrintPreviewService {
 public:
  virtual ~IHtPrintPreviewService() = default;
  // Shows a preview of ADocument (a document object of the document layer); AOther is passed as nullptr.
  virtual void ShowPreview(TObject* ADocument, TObject* AOther, const String& ACaption, Integer AWidth,
                           Integer AHeight) = 0;
};

extern std::shared_ptr<IHtLiveSpellChecker> LiveSpellChecker;
extern std::shared_ptr<IHtWordPredictor> WordPredictor;
extern std::shared_ptr<IHtPrintPreviewService> PrintPreviewService;

// Drops the three references: the print preview service first, then the word predictor, then the spell checker
// (the reverse of the order in which the program sets them up).
void ClearEditorServices();

}  // namespace ht
