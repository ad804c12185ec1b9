// Local names of a viewer's URL and image requests from hostile text: the answer is the canonical name of a regular
// file inside the allowed folders, or a refusal, never anything else. The scratch tree holds a link to a file
// outside and a linked folder outside, so a name that escaped by "../", an absolute name or a link would show; every
// name before the check must be absolute (a relative one would be completed by the working folder). The first byte
// picks the base document, the name's spelling and whether the host set the allowed folders; the rest is the URL.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/html_global.h"
#include "elements/elements_startup.h"
#include "platform/rtl/unicode.h"
#include "viewer/viewer_urls.h"

namespace {

namespace fs = std::filesystem;

struct TTree {
  fs::path Root;
  std::string Secret = "outside bytes";
};

const TTree& Tree() {
  // Never destroyed: the exit handler that removes the folder needs its name.
  static const TTree& tree = *[] {
    auto* t = new TTree;
    std::string pattern = (fs::temp_directory_path() / "ht_viewer_urls_fuzz_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    t->Root = fs::canonical(pattern);
    fs::create_directories(t->Root / "base" / "nested");
    fs::create_directories(t->Root / "outside");
    std::ofstream(t->Root / "base" / "top.png") << "top";
    std::ofstream(t->Root / "base" / "nested" / "inner.png") << "inner";
    std::ofstream(t->Root / "outside" / "secret.png") << t->Secret;
    std::ofstream(t->Root / "outside" / "inner.png") << t->Secret;
    std::ofstream(t->Root / "outside" / "top.png") << t->Secret;
    fs::create_symlink(t->Root / "outside" / "secret.png", t->Root / "base" / "link-out.png");
    fs::create_symlink(t->Root / "outside", t->Root / "base" / "dir-out");
    // A folder whose name is not UTF-8, reached through a link, beside a link named as its loose text would be.
    fs::create_directories(t->Root / "base" / std::string("\xFF"));
    std::ofstream(t->Root / "base" / std::string("\xFF") / "secret.png") << "inside";
    fs::create_symlink(t->Root / "base" / std::string("\xFF"), t->Root / "base" / "alias");
    fs::create_symlink(t->Root / "outside", t->Root / "base" / std::string("\xEF\xBF\xBD"));
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Tree().Root, ec);
    });
    return t;
  }();
  return tree;
}

[[noreturn]] void Fail(const char* What, const ht::String& Url, const ht::String& Answer) {
  std::fprintf(stderr, "%s: url \"%s\" gave \"%s\"\n", What, ht::Utf16ToUtf8(Url).c_str(),
               ht::Utf16ToUtf8(Answer).c_str());
  std::abort();
}

bool Inside(const fs::path& Path, const fs::path& Folder) {
  auto p = Path.begin();
  for (auto f = Folder.begin(); f != Folder.end(); ++f, ++p) {
    if (f->empty()) continue;
    if (p == Path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ElementsStartup(), ht::TestCanvasLog()->Enabled = false, true);
  (void)started;
  const TTree& tree = Tree();
  if (size < 1 || size > 4096) return 0;
  const uint8_t mode = data[0];
  const ht::String url = ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

  const fs::path bases[] = {tree.Root / "base" / "nested" / "doc.html", tree.Root / "base" / "doc.html",
                            tree.Root / "base" / "nested" / "deeper" / "doc.html", fs::path()};
  ht::TViewerRequestContext c;
  c.BaseFile = ht::Utf8ToUtf16(bases[mode & 3].string());
  if (mode & 4) c.BaseFile = u"file://" + c.BaseFile;
  const ht::TViewerLocalName kind = mode & 8 ? ht::TViewerLocalName::Text : ht::TViewerLocalName::Image;
  ht::GetHtGlobal()->SetAllowedFolders(mode & 16 ? std::vector<ht::String>{ht::Utf8ToUtf16(
                                                       (tree.Root / "base").string())}
                                                 : std::vector<ht::String>{});

  // The name before the check is absolute or nothing: never one the working folder would complete.
  const ht::String name = ht::ViewerLocalFileName(c, url, kind);
  if (!name.empty() && name[0] != u'/') Fail("relative local name", url, name);

  const std::vector<ht::String> folders = ht::ViewerAllowedFolders(c);
  const ht::String file = ht::ViewerLocalFile(c, url, kind, folders);
  if (!file.empty()) {
    const fs::path path(ht::Utf16ToUtf8(file));
    std::error_code ec;
    if (!path.is_absolute() || fs::canonical(path, ec) != path || ec) Fail("not canonical", url, file);
    if (!fs::is_regular_file(path, ec)) Fail("not a regular file", url, file);
    bool allowed = false;
    for (const ht::String& folder : folders) {
      const fs::path f = fs::canonical(fs::path(ht::Utf16ToUtf8(folder)), ec);
      if (!ec && Inside(path, f)) allowed = true;
    }
    if (!allowed || Inside(path, tree.Root / "outside")) Fail("outside the allowed folders", url, file);
  }

  // The requests themselves (the web is off: nothing goes out) never bring back a byte from outside.
  const ht::THtBytes image = ht::ViewerDefaultImage(c, url);
  if (std::string(image.begin(), image.end()) == tree.Secret) Fail("image from outside", url, u"");
  if (ht::ViewerFetchUrl(c, url) == ht::Utf8ToUtf16(tree.Secret)) Fail("text from outside", url, u"");
  return 0;
}
