// The object every document of the process shares: the default style sheet (built from lines of CSS), the URL
// fetch of last resort with its process-wide hook, the class documents make their script adapters from, the
// named image sources ("_resource/NAME" ...), the entrance to background image loading, and the folders that files
// named by document content may be read from. Also the tag registry's entry for element modules.
//
// Threads: hosts set the shared object up on the main thread; documents that style and lay out on threads of
// their own (threaded documents) read it from there, so its state is guarded by a lock of its own.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/base64.h"
#include "document/document_companions.h"
#include "document/document_fwd.h"
#include "markup/node.h"
#include "platform/rtl/types.h"

namespace ht {

class TCSSStyleSheet;
class TElement;
class TElementClasses;
class TFastStringList;
class THtDocument;
class THtImage;
class TStringList;

// ---- Named image sources ---------------------------------------------------------------------------------------

// A source of images addressed by URLs "NAME/REST": GetImage gets REST (the text after the name and its "/") and
// the asking document's DPI, and answers true when it filled ImageData with encoded image bytes.
class THtVirtualImageSource : public TObject {
  HT_DECLARE_CLASS(THtVirtualImageSource, TObject)

 public:
  THtVirtualImageSource() = default;
  virtual Boolean GetImage(const String& URL, THtBytes& ImageData, Integer DPI);
};

// The program's own resources (embedded_resources.h), registered as "_resource": "NAME" reads the bitmap resource
// NAME, "NAME:TYPE" the resource NAME of TYPE, a decimal number being a numeric type and any other text a type
// name. A missing resource answers false.
class THtVirtualImageRes : public THtVirtualImageSource {
  HT_DECLARE_CLASS(THtVirtualImageRes, THtVirtualImageSource)

 public:
  THtVirtualImageRes() = default;
  Boolean GetImage(const String& URL, THtBytes& ImageData, Integer DPI) override;
};

// ---- The shared object -----------------------------------------------------------------------------------------

class IHtGlobal {
 public:
  virtual ~IHtGlobal() = default;

  virtual THtScriptAdapterClass GetScriptAdapterClass() = 0;
  virtual void SetScriptAdapterClass(THtScriptAdapterClass Value) = 0;
  virtual TGetUrlEvent GetOnGetUrl() = 0;
  virtual void SetOnGetUrl(TGetUrlEvent Value) = 0;
  // The lines of the default style sheet, for the main thread (SetStyles takes the lock). Lines added after the
  // first StyleSheet call are parsed into the same sheet at the next call; lines changed or removed before that
  // have no effect on it.
  virtual TFastStringList* GetStyles() = 0;
  // The lines become a copy of Value's (the sheet already parsed stays).
  virtual void SetStyles(const TStringList& Value) = 0;
  // The URL fetch of last resort: OnGetUrl's answer when set; otherwise the text of a local file named by Url
  // (percent-decoded; a relative name is taken from the folder of Sender's CurrentFile, else the program's), read
  // only when the file access check allows it (file_access.h). Never goes to the network: anything else is empty.
  virtual String GetURL(THtDocument* Sender, const String& Url, TElement* Element) = 0;
  // Queues a background load of Image for Doc. Without the loader the image stays as it is.
  virtual void LoadImage(THtDocument* Doc, const String& Url, THtImage* Image, Boolean IsInline) = 0;
  // Drops Doc's pending loads; after it returns the loader no longer touches Doc or its images.
  virtual void UnsubscribeLoads(THtDocument* Doc) = 0;
  // The default style sheet, parsed from Styles on demand (selectors weighed by their specificity). A call that
  // finds no new line leaves the sheet as it is, so documents made on several threads may copy it side by side;
  // lines are added while no document is being made.
  virtual TCSSStyleSheet* StyleSheet() = 0;
  // Target becomes a copy of the default style sheet when there are default lines, all under the lock: a document
  // may be made on the loader thread (an SVG picture) while the host changes the lines.
  virtual void CopyDefaultStyles(TCSSStyleSheet& Target) = 0;
  // Whether Url is "NAME/..." with NAME (any case) a registered source; a URL without "/" names none.
  virtual Boolean IsVirtualImage(const String& Url) = 0;
  // Asks the source named by the text before the first "/" (any case) for the rest; false when none is registered
  // under that name or it has no image.
  virtual Boolean GetImage(THtDocument* Sender, const String& URL, THtBytes& ImageData) = 0;
  // Adds a source under the lower-cased name and owns it; the first registration of a name wins at lookup.
  virtual void RegisterVirtualImageSource(const String& SourceName,
                                          std::unique_ptr<THtVirtualImageSource> AImageSource) = 0;

  // The folders inside which files named by document content may be read. Empty (the default) means the base
  // folder of the document that asks: its CurrentFile's folder, else the program's.
  virtual std::vector<String> GetAllowedFolders() = 0;
  virtual void SetAllowedFolders(const std::vector<String>& Value) = 0;
};

// The shared object, made on first use. Only between the layer's start-up and its last shut-down.
std::shared_ptr<IHtGlobal> GetHtGlobal();

// The one implementation. Making a second one while the first is held raises "Only single instance of THtGlobal
// is allowed".
class THtGlobal : public TObject, public IHtGlobal {
  HT_DECLARE_CLASS(THtGlobal, TObject)

 public:
  THtGlobal();
  ~THtGlobal() override;

  THtScriptAdapterClass GetScriptAdapterClass() override;
  void SetScriptAdapterClass(THtScriptAdapterClass Value) override;
  TGetUrlEvent GetOnGetUrl() override;
  void SetOnGetUrl(TGetUrlEvent Value) override;
  TFastStringList* GetStyles() override;
  void SetStyles(const TStringList& Value) override;
  String GetURL(THtDocument* Sender, const String& Url, TElement* Element) override;
  void LoadImage(THtDocument* Doc, const String& Url, THtImage* Image, Boolean IsInline) override;
  void UnsubscribeLoads(THtDocument* Doc) override;
  TCSSStyleSheet* StyleSheet() override;
  void CopyDefaultStyles(TCSSStyleSheet& Target) override;
  Boolean IsVirtualImage(const String& Url) override;
  Boolean GetImage(THtDocument* Sender, const String& URL, THtBytes& ImageData) override;
  void RegisterVirtualImageSource(const String& SourceName,
                                  std::unique_ptr<THtVirtualImageSource> AImageSource) override;
  std::vector<String> GetAllowedFolders() override;
  void SetAllowedFolders(const std::vector<String>& Value) override;

 private:
  THtVirtualImageSource* FindSource(StringView LowerName);
  TCSSStyleSheet* ParsedStyleSheet();  // FLock held

  std::mutex FLock;  // never held while a host handler or a source runs
  std::unique_ptr<TFastStringList> Styles;
  std::unique_ptr<TFastStringList> FSources;  // lower-cased name, owned source object
  std::unique_ptr<TCSSStyleSheet> FStyleSheet;
  TGetUrlEvent OnGetUrl;
  THtScriptAdapterClass ScriptAdapterClass;
  Integer FLastParsedLine = -1;
  std::vector<String> FAllowedFolders;
};

// ---- Tag registry ---------------------------------------------------------------------------------------------

// Puts Tag (lower-cased) and its node class into the process-wide tag registry, making the registry first when it
// does not exist. "*" also makes the class the one for unregistered tags, the empty tag the text-node class.
// Element modules call it from their start-up, before documents parse.
void RegisterElementClass(const String& Tag, THtNodeClass NodeClass);

// Start-up and shut-down of the shared object and its companions (counted): the two style-sheet caches, the tag
// registry, the shared object with its "_resource" source and the viewer's (named_image_sources.h); the last shut-down drops them and the host's list of
// form methods.
void HtGlobalStartup();
void HtGlobalShutdown();
// Stops the animation thread and the image loader and waits for both (the loads still queued are dropped). The
// layer's shut-down calls it before the registries the threads read are freed.
void StopDocumentThreads();

}  // namespace ht
