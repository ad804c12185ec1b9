#include "document/html_global.h"

#include <algorithm>
#include <atomic>
#include <charconv>

#include "base/fast_string.h"
#include "base/fast_string_list.h"
#include "canvas/canvas.h"
#include "css/css_style_sheet.h"
#include "document/animation_thread.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "document/file_access.h"
#include "document/image_loader.h"
#include "document/named_image_sources.h"
#include "layout/layout_startup.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/embedded_resources.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_startup.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(THtVirtualImageSource)
HT_DEFINE_CLASS(THtVirtualImageRes)
HT_DEFINE_CLASS(THtGlobal)

namespace {

// What the start-up makes and the last shut-down frees: the lock that guards the shared object's creation, the
// reference that keeps it alive, and the two style-sheet caches.
struct THtGlobalModule {
  TCriticalSection HtGlobalSection;
  std::shared_ptr<IHtGlobal> HtGlobalRef;
  std::unique_ptr<TSelfStyles> InlineStyles;
  std::unique_ptr<TSelfStyles> DocumentStyles;
};

constinit TLayerLifetime gHtGlobalLifetime;
constinit std::atomic<THtGlobalModule*> gModule{nullptr};
// The one THtGlobal alive, whoever holds it.
constinit std::atomic<THtGlobal*> gInstance{nullptr};

std::mutex& RegistrationLock() {
  static std::mutex* lock = new std::mutex();  // reached by element modules' start-ups until the process ends
  return *lock;
}

}  // namespace

// ---- Named image sources ---------------------------------------------------------------------------------------

Boolean THtVirtualImageSource::GetImage(const String&, THtBytes&, Integer) { return false; }

Boolean THtVirtualImageRes::GetImage(const String& URL, THtBytes& ImageData, Integer) {
  String name = URL;
  std::string_view bytes;
  bool found = false;
  const size_t colon = URL.find(u':');
  if (colon == String::npos) {
    found = FindEmbeddedResource(name, RT_BITMAP, bytes);
  } else {
    name = URL.substr(0, colon);
    const String type = URL.substr(colon + 1);
    // A decimal type is a numeric resource type; anything else names the type.
    Integer number = 0;
    const UTF8String digits = Utf16ToUtf8(type);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size())
      found = FindEmbeddedResource(name, number, bytes);
    else
      found = FindEmbeddedResource(name, type, bytes);
  }
  if (!found || name.empty()) return false;
  ImageData.assign(bytes.begin(), bytes.end());
  return true;
}

// ---- The shared object -----------------------------------------------------------------------------------------

std::shared_ptr<IHtGlobal> GetHtGlobal() {
  THtGlobalModule* module = gModule.load(std::memory_order_acquire);
  HT_ASSERT(module != nullptr, "htmldraw");
  TCriticalSectionGuard guard(module->HtGlobalSection);
  if (!module->HtGlobalRef) module->HtGlobalRef = std::make_shared<THtGlobal>();
  return module->HtGlobalRef;
}

THtGlobal::THtGlobal() : Styles(std::make_unique<TFastStringList>()), FSources(std::make_unique<TFastStringList>()) {
  THtGlobal* none = nullptr;
  if (!gInstance.compare_exchange_strong(none, this))
    throw Exception(String(u"Only single instance of THtGlobal is allowed"));
  FSources->OwnsObjects = true;
  ScriptAdapterClass = THtScriptAdapter::ClassRef();
}

THtGlobal::~THtGlobal() {
  FSources.reset();  // frees the sources it owns
  FStyleSheet.reset();
  Styles.reset();
  THtGlobal* self = this;
  gInstance.compare_exchange_strong(self, nullptr);
}

THtScriptAdapterClass THtGlobal::GetScriptAdapterClass() {
  std::lock_guard<std::mutex> guard(FLock);
  return ScriptAdapterClass;
}

void THtGlobal::SetScriptAdapterClass(THtScriptAdapterClass Value) {
  std::lock_guard<std::mutex> guard(FLock);
  ScriptAdapterClass = Value;
}

TGetUrlEvent THtGlobal::GetOnGetUrl() {
  std::lock_guard<std::mutex> guard(FLock);
  return OnGetUrl;
}

void THtGlobal::SetOnGetUrl(TGetUrlEvent Value) {
  std::lock_guard<std::mutex> guard(FLock);
  OnGetUrl = std::move(Value);
}

TFastStringList* THtGlobal::GetStyles() { return Styles.get(); }

void THtGlobal::SetStyles(const TStringList& Value) {
  std::lock_guard<std::mutex> guard(FLock);
  if (&Value == Styles.get()) return;
  Styles->Clear();
  for (Integer i = 0; i < Value.Count(); ++i) Styles->Add(Value[i]);
}

String THtGlobal::GetURL(THtDocument* Sender, const String& Url, TElement* Element) {
  if (TGetUrlEvent handler = GetOnGetUrl()) return handler(Sender, Url, Element);
  // Only local files, and of those only the ones the file access check allows: a URL comes from content.
  String text;
  ReadContentTextFile(Sender, Url, text);
  return text;
}

// LoadImage and UnsubscribeLoads are the loader's entrance (image_loader.cpp).

TCSSStyleSheet* THtGlobal::StyleSheet() {
  std::lock_guard<std::mutex> guard(FLock);
  return ParsedStyleSheet();
}

void THtGlobal::CopyDefaultStyles(TCSSStyleSheet& Target) {
  std::lock_guard<std::mutex> guard(FLock);
  if (Styles->Count() > 0) Target.Assign(*ParsedStyleSheet());
}

TCSSStyleSheet* THtGlobal::ParsedStyleSheet() {
  const Integer last = Styles->Count() - 1;
  if (!FStyleSheet) {
    FStyleSheet = std::make_unique<TCSSStyleSheet>();
    FStyleSheet->Parse(Styles->Text(), -1);
    FLastParsedLine = last;
  }
  // Lines added since the last call, joined as they are. Without any the sheet is left untouched: documents on
  // other threads may be copying it.
  if (last > FLastParsedLine) {
    TFastString added;
    for (Integer i = FLastParsedLine + 1; i <= last; ++i) added.Add((*Styles)[i]);
    FLastParsedLine = last;
    FStyleSheet->Parse(added.ToString(), -1);
  }
  return FStyleSheet.get();
}

THtVirtualImageSource* THtGlobal::FindSource(StringView LowerName) {
  std::lock_guard<std::mutex> guard(FLock);
  for (Integer i = 0; i < FSources->Count(); ++i)
    if ((*FSources)[i] == LowerName) return static_cast<THtVirtualImageSource*>(FSources->Objects(i));
  return nullptr;
}

Boolean THtGlobal::IsVirtualImage(const String& Url) {
  const size_t slash = Url.find(u'/');
  if (slash == String::npos) return false;
  return FindSource(AnsiLowerCase(StringView(Url).substr(0, slash))) != nullptr;
}

Boolean THtGlobal::GetImage(THtDocument* Sender, const String& URL, THtBytes& ImageData) {
  const size_t slash = URL.find(u'/');
  const StringView name = slash == String::npos ? StringView(URL) : StringView(URL).substr(0, slash);
  const String rest = slash == String::npos ? String() : URL.substr(slash + 1);
  THtVirtualImageSource* source = FindSource(AnsiLowerCase(name));
  if (!source) return false;
  const Integer dpi = Sender && Sender->Surface ? Sender->Surface->DPI() : 96;
  return source->GetImage(rest, ImageData, dpi);
}

void THtGlobal::RegisterVirtualImageSource(const String& SourceName,
                                           std::unique_ptr<THtVirtualImageSource> AImageSource) {
  if (!AImageSource) return;
  std::lock_guard<std::mutex> guard(FLock);
  FSources->AddObject(AnsiLowerCase(SourceName), AImageSource.release());
}

std::vector<String> THtGlobal::GetAllowedFolders() {
  std::lock_guard<std::mutex> guard(FLock);
  return FAllowedFolders;
}

void THtGlobal::SetAllowedFolders(const std::vector<String>& Value) {
  std::lock_guard<std::mutex> guard(FLock);
  FAllowedFolders = Value;
}

// ---- Tag registry ---------------------------------------------------------------------------------------------

void RegisterElementClass(const String& Tag, THtNodeClass NodeClass) {
  std::lock_guard<std::mutex> guard(RegistrationLock());
  ElementClasses().RegisterClass(AnsiLowerCase(Tag), NodeClass);
}

// ---- Start-up ---------------------------------------------------------------------------------------------------

TSelfStyles* InlineSelfStyles() {
  THtGlobalModule* module = gModule.load(std::memory_order_acquire);
  return module ? module->InlineStyles.get() : nullptr;
}

TSelfStyles* DocumentSelfStyles() {
  THtGlobalModule* module = gModule.load(std::memory_order_acquire);
  return module ? module->DocumentStyles.get() : nullptr;
}

void HtGlobalStartup() {
  gHtGlobalLifetime.Startup([] {
    auto module = std::make_unique<THtGlobalModule>();
    module->InlineStyles = std::make_unique<TSelfStyles>();
    module->DocumentStyles = std::make_unique<TSelfStyles>();
    gModule.store(module.release(), std::memory_order_release);
    (void)ElementClasses();
    GetHtGlobal()->RegisterVirtualImageSource(u"_resource", std::make_unique<THtVirtualImageRes>());
    // The viewer's sources come with every shared object, so that one made anew still serves them.
    RegisterViewerImageSources();
  });
}

void StopDocumentThreads() {
  // The animation thread first (its main-thread passes may still restyle documents), then the loader. Neither
  // wait may bring the animation thread back.
  TAnimationThreadHold hold;
  StopAnimationThread();
  StopImageLoader();
}

void HtGlobalShutdown() {
  gHtGlobalLifetime.Shutdown([] {
    // Both threads have stopped before anything they read goes: the caches, then the shared object (which goes
    // with its last holder).
    StopDocumentThreads();
    std::unique_ptr<THtGlobalModule> module(gModule.exchange(nullptr, std::memory_order_acq_rel));
    if (module) {
      module->DocumentStyles.reset();
      module->InlineStyles.reset();
      module->HtGlobalRef.reset();
    }
    THtScriptAdapter::ClearFormMethods();
  });
}

}  // namespace ht
