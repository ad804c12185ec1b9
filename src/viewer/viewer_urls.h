// What a viewer panel answers when its document asks for the text behind a URL or for the bytes of an image and no
// handler of the application did: the web through the panel's internet client (only with web loading on and never
// while designing), entries of the panel's image list, pictures of components of the panel's owner ("/form/NAME",
// "/form/LIST/N") and local files named relative to the requesting document.
//
// Local names come from document content, which may come from a chat message, so they are read only when, made
// canonical (links resolved, "." and ".." gone), they name a regular file inside the document's allowed folders
// (file_access.h): climbing with "../" or an absolute name never reaches a file outside them, and a folder climbed
// past its root is a refusal, never a name relative to the working folder.
//
// Threads: the functions keep no state; with background image loading they run on the image loader thread, so the
// context's InetClient must hand out its client safely from any thread (the client serialises its own calls).
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "base/base64.h"
#include "platform/rtl/types.h"

namespace ht {

class THtDocument;
class THtInetClient;
class THtLoadBudget;
class TComponent;
class TCustomImageList;

// One request of a document to its panel.
struct TViewerRequestContext {
  String BaseFile;                   // B: the requesting document's CurrentFile when not empty, else the panel's
  Boolean WebLoading = false;
  Boolean Designing = false;
  const THtDocument* Doc = nullptr;  // the requesting document (its allowed folders: ContentFolders)
  TCustomImageList* Images = nullptr;
  TComponent* Owner = nullptr;       // the panel's owner, for "/form/NAME"
  std::function<THtInetClient&()> InetClient;  // the panel's client, created on first use
  // The host's settings for what a document's content may reach: loopback, private and link-local addresses
  // (off: refused, also when a name resolves to one), and web pages in frames (off: a frame shows no web page).
  Boolean AllowLocalAddresses = false;
  Boolean AllowWebFrames = false;
  // The request is a frame's page.
  Boolean ForFrame = false;
  // The budget web requests count against: this one when set, else the requesting document's.
  THtLoadBudget* Budget = nullptr;
  // Set by another thread to end a web request in work.
  const std::atomic<bool>* Cancel = nullptr;
};

// The text behind Url: over the web (http or https in Url or B) when web loading is on and not designing, else the
// allowed local file it names decoded with the system code page; empty on any failure or refusal.
//
// A web request made for a document's content is held to what a message may ask of the program: no user
// information in the URL (it would send credentials the message chose), only public addresses unless the host
// allows local ones, a frame's page only when the host allows web frames, text no larger than a local text file
// and pictures no larger than a local picture file may be, and the document's load budget (load_budget.h): a
// count of requests sharing one span of time, each address asked for once.
String ViewerFetchUrl(const TViewerRequestContext& C, const String& Url);
// The bytes of the image Url names: an image-list entry for a number (when there is a list), the web as for
// ViewerFetchUrl, "/form/" components of the owner, else the allowed local file; empty on any failure or refusal.
THtBytes ViewerDefaultImage(const TViewerRequestContext& C, const String& Url);

// How a local name is spelled: a URL of text content is percent-decoded first; an image name may carry "file://"
// or "file:" in front.
enum class TViewerLocalName { Text, Image };

// The folders a request of C may read local files from: the shared object's allowed folders when set, else B's
// folder. None when the document takes no local files, and none without a setting when B is empty (a document
// made from a string has no folder; the program's is not its).
std::vector<String> ViewerAllowedFolders(const TViewerRequestContext& C);
// The absolute file name Url stands for (B's folder, else the program's, in front of a relative name; "../"
// resolved against that folder), not yet checked; empty when the name cannot stand for a local file (a folder
// climbed past its root, an empty name, a name holding ":" other than a leading "file:", or starting with "//").
String ViewerLocalFileName(const TViewerRequestContext& C, const String& Url, TViewerLocalName Kind);
// The canonical name of the regular file Url stands for when it lies inside Folders; empty otherwise (a refusal).
String ViewerLocalFile(const TViewerRequestContext& C, const String& Url, TViewerLocalName Kind,
                       const std::vector<String>& Folders);
// The same inside ViewerAllowedFolders(C).
String ViewerLocalFile(const TViewerRequestContext& C, const String& Url, TViewerLocalName Kind);

// The URL the web request for Url goes to: U+0010 written as "%10", and combined with B when B is an http(s)
// address and Url is not. Empty when the result still holds a control character (below U+0020 or U+007F), which
// is never sent.
String ViewerWebUrl(const TViewerRequestContext& C, const String& Url);
// Whether a request for Url goes to the web: Url or B starts with "http:" or "https:" (ASCII case ignored).
Boolean ViewerIsWebRequest(const TViewerRequestContext& C, const String& Url);

// The picture of image-list entry Index as PNG bytes; empty for an index out of range or no list.
THtBytes ImageListEntryToPng(const TCustomImageList* Images, Integer Index);

}  // namespace ht
