#include "viewer/viewer_urls.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/inet_client.h"
#include "base/url_routines.h"
#include "document/document.h"
#include "document/file_access.h"
#include "document/html_global.h"
#include "document/load_budget.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/component.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/image_list.h"

namespace ht {

namespace {

constexpr StringView kFormPrefix = u"/form/";

Char LowerAscii(Char c) { return c >= u'A' && c <= u'Z' ? static_cast<Char>(c + 32) : c; }

bool StartsTextAscii(StringView S, StringView Prefix) {
  if (S.size() < Prefix.size()) return false;
  for (size_t i = 0; i < Prefix.size(); ++i)
    if (LowerAscii(S[i]) != LowerAscii(Prefix[i])) return false;
  return true;
}

bool IsWebName(StringView S) { return StartsTextAscii(S, u"http:") || StartsTextAscii(S, u"https:"); }


// The folder of the request's base with its trailing "/", always absolute: the folder of B (a relative B is taken
// from the working folder, once, now), else the program's. Empty when no absolute folder can be had.
String BaseFolder(const TViewerRequestContext& C) {
  String base = C.BaseFile;
  if (base.starts_with(u"file://")) base.erase(0, 7);
  if (base.empty()) return ProgramFolder();
  if (IsWebName(base)) return String();  // an address has no local folder
  const size_t slash = base.find_last_of(u'/');
  String folder = slash == String::npos ? String() : base.substr(0, slash + 1);
  if (!folder.starts_with(u'/')) {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) return String();
    String absolute = Utf8ToUtf16(cwd.string());
    if (!absolute.starts_with(u'/')) return String();
    if (!absolute.ends_with(u'/')) absolute.push_back(u'/');
    folder = absolute + folder;
  }
  // "." and ".." of the base go now, so that each "../" of a name climbs one real folder.
  const std::optional<UTF8String> bytes = Utf16ToUtf8Strict(folder);
  if (!bytes) return String();
  folder = Utf8ToUtf16(std::filesystem::path(*bytes).lexically_normal().string());
  if (!folder.ends_with(u'/')) folder.push_back(u'/');
  return folder;
}

bool HasBmpExtension(const String& FileName) {
  return FileName.size() >= 4 && StartsTextAscii(StringView(FileName).substr(FileName.size() - 4), u".bmp");
}

THtBytes FormComponentImage(const TViewerRequestContext& C, const String& Url) {
  if (!C.Owner) return THtBytes();
  String rest = Url.substr(kFormPrefix.size());
  const size_t slash = rest.find(u'/');
  const String name = rest.substr(0, slash);
  const String after = slash == String::npos ? String() : rest.substr(slash + 1);
  TComponent* component = C.Owner->FindComponent(name);
  if (auto* image = Is<TImage>(component) ? static_cast<TImage*>(component) : nullptr)
    return image->SavePictureToBytes();
  if (auto* list = Is<TCustomImageList>(component) ? static_cast<TCustomImageList*>(component) : nullptr) {
    Integer index = 0;
    if (TryStrToIntStrict(after, index)) return THtDocument::ImageListItemtoBytes(list, index);
  }
  return THtBytes();
}

// The limits of one web request made for C's document, or nullopt when the request must not be made at all: the
// budget's count, time or bytes are spent, or the address was asked for already (Remembered then holds its answer).
// A body larger than what is left of the budget's bytes is refused while it comes in.
std::optional<THtRequestLimits> WebLimits(const TViewerRequestContext& C, const String& Url, Int64 MaxSize,
                                          std::optional<THtBytes>& Remembered) {
  THtRequestLimits limits;
  limits.MaxBodySize = static_cast<UInt64>(MaxSize);
  limits.PublicAddressesOnly = !C.AllowLocalAddresses;
  limits.RefuseUserInfo = true;
  limits.Cancel = C.Cancel;
  THtLoadBudget* budget = C.Budget ? C.Budget : C.Doc ? C.Doc->LoadBudget.get() : nullptr;
  if (!budget) return limits;
  Remembered = budget->TakeRequest(Url);
  if (Remembered) return std::nullopt;
  limits.TotalTimeOut = budget->TimeLeftMs();
  const Int64 bytesLeft = budget->BytesRemaining();
  if (bytesLeft < MaxSize) limits.MaxBodySize = static_cast<UInt64>(std::max<Int64>(bytesLeft, 0));
  if (limits.TotalTimeOut <= 0 || limits.MaxBodySize == 0) {
    Remembered = THtBytes();
    budget->Remember(Url, THtBytes());
    return std::nullopt;
  }
  return limits;
}

void RememberAnswer(const TViewerRequestContext& C, const String& Url, const THtBytes& Answer) {
  THtLoadBudget* budget = C.Budget ? C.Budget : C.Doc ? C.Doc->LoadBudget.get() : nullptr;
  if (budget) budget->Remember(Url, Answer);
}

}  // namespace

std::vector<String> ViewerAllowedFolders(const TViewerRequestContext& C) {
  if (C.Doc && C.Doc->NoLocalFiles) return {};
  std::vector<String> folders;
  if (std::shared_ptr<IHtGlobal> global = GetHtGlobal()) folders = global->GetAllowedFolders();
  // A request with no base file comes from a document made from a string: without a setting it reads nothing,
  // not the program's folder.
  if (folders.empty() && !C.BaseFile.empty()) {
    String folder = BaseFolder(C);
    if (!folder.empty()) folders.push_back(std::move(folder));
  }
  return folders;
}

String ViewerLocalFileName(const TViewerRequestContext& C, const String& Url, TViewerLocalName Kind) {
  String u;
  if (Kind == TViewerLocalName::Text) {
    u = URLDecode(Url);
  } else {
    u = Url;
    if (u.starts_with(u"file://")) u.erase(0, 7);
    if (u.starts_with(u"file:")) u.erase(0, 5);
  }
  // "//host/..." names another machine; a name holding ":" has a scheme: neither is a local file here.
  if (u.empty() || u.starts_with(u"//") || u.find(u'\0') != String::npos) return String();
  if (u.starts_with(u'/')) return u;
  if (u.find(u':') != String::npos) return String();
  String folder = BaseFolder(C);
  // Each leading "../" takes one folder off the base. Climbing past the root is a refusal: an empty folder would
  // make the rest a name relative to whatever the working folder is.
  while (u.starts_with(u"../")) {
    if (folder.size() <= 1) return String();
    const size_t slash = folder.find_last_of(u'/', folder.size() - 2);
    if (slash == String::npos) return String();
    folder.resize(slash + 1);
    u.erase(0, 3);
  }
  if (!folder.starts_with(u'/')) return String();
  return folder + u;
}

String ViewerLocalFile(const TViewerRequestContext& C, const String& Url, TViewerLocalName Kind,
                       const std::vector<String>& Folders) {
  const String name = ViewerLocalFileName(C, Url, Kind);
  if (name.empty()) return String();
  return AllowedContentFile(name, Folders);
}

String ViewerLocalFile(const TViewerRequestContext& C, const String& Url, TViewerLocalName Kind) {
  return ViewerLocalFile(C, Url, Kind, ViewerAllowedFolders(C));
}

Boolean ViewerIsWebRequest(const TViewerRequestContext& C, const String& Url) {
  return IsWebName(Url) || IsWebName(C.BaseFile);
}

String ViewerWebUrl(const TViewerRequestContext& C, const String& Url) {
  String u;
  u.reserve(Url.size());
  for (Char c : Url) {
    if (c == u'\x10')
      u += u"%10";
    else
      u.push_back(c);
  }
  if (IsWebName(C.BaseFile) && !IsWebName(u)) u = CombineURL(C.BaseFile, u);
  for (Char c : u)
    if (c < 0x20 || c == 0x7F) return String();
  return u;
}

String ViewerFetchUrl(const TViewerRequestContext& C, const String& Url) {
  try {
    if (C.Designing && StringView(Url).starts_with(kFormPrefix)) return String();
    if (ViewerIsWebRequest(C, Url)) {
      if (!C.WebLoading || C.Designing || !C.InetClient) return String();
      if (C.ForFrame && !C.AllowWebFrames) return String();
      const String u = ViewerWebUrl(C, Url);
      if (u.empty()) return String();
      std::optional<THtBytes> remembered;
      const std::optional<THtRequestLimits> limits = WebLimits(C, u, kMaxContentTextFileSize, remembered);
      if (!limits) return remembered ? Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(remembered->data()),
                                                                    remembered->size()))
                                     : String();
      String text;
      try {
        text = C.InetClient().Get(u, *limits);
      } catch (...) {
        RememberAnswer(C, u, THtBytes());
        throw;
      }
      const UTF8String utf8 = Utf16ToUtf8(text);
      RememberAnswer(C, u, THtBytes(utf8.begin(), utf8.end()));
      return text;
    }
    const String file = ViewerLocalFile(C, Url, TViewerLocalName::Text);
    RawByteString bytes;
    if (file.empty() || !ReadRegularFile(file, bytes, kMaxContentTextFileSize)) return String();
    return SystemCodePageToString(bytes);
  } catch (...) {
    // A failed fetch is a missing resource to the document.
    return String();
  }
}

THtBytes ViewerDefaultImage(const TViewerRequestContext& C, const String& Url) {
  try {
    Integer index = 0;
    if (C.Images && TryStrToIntStrict(Url, index)) return THtDocument::ImageListItemtoBytes(C.Images, index);
    if (ViewerIsWebRequest(C, Url)) {
      if (!C.WebLoading || C.Designing || !C.InetClient) return THtBytes();
      const String u = ViewerWebUrl(C, Url);
      if (u.empty()) return THtBytes();
      std::optional<THtBytes> remembered;
      const std::optional<THtRequestLimits> limits = WebLimits(C, u, kMaxContentFileSize, remembered);
      if (!limits) return remembered ? *remembered : THtBytes();
      THtBytes bytes;
      try {
        bytes = C.InetClient().GetBytes(u, *limits);
      } catch (...) {
        RememberAnswer(C, u, THtBytes());
        throw;
      }
      RememberAnswer(C, u, bytes);
      return bytes;
    }
    if (StringView(Url).starts_with(kFormPrefix)) return FormComponentImage(C, Url);
    const String file = ViewerLocalFile(C, Url, TViewerLocalName::Image);
    if (file.empty()) return THtBytes();
    // A bitmap is handed on re-encoded, as every local picture of a document is.
    if (HasBmpExtension(file)) return THtDocument::ImageFiletoBytes(file);
    RawByteString bytes;
    if (!ReadRegularFile(file, bytes, kMaxContentFileSize)) return THtBytes();
    return THtBytes(bytes.begin(), bytes.end());
  } catch (...) {
    return THtBytes();
  }
}

THtBytes ImageListEntryToPng(const TCustomImageList* Images, Integer Index) {
  return Images ? Images->GetPng(Index) : THtBytes();
}

}  // namespace ht
