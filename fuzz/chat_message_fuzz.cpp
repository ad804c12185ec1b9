// The chat's readers of outside input: a message's HTML rewritten with its addresses as links (the picture test
// answers without the network), and the settings file. Every run ends, and the rewritten HTML holds no new markup
// outside what the producer itself writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/chat_producer.h"
#include "app/chat_settings.h"
#include "markup/html_output.h"
#include "markup/markup_startup.h"
#include "platform/rtl/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    ht::MarkupStartup();
    return true;
  }();
  (void)started;
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    (void)ht::ParseChatSettings(bytes);
    return 0;
  }
  ht::TChatProducer producer(u"/img/", nullptr);
  producer.MapSettings = {u"maps.example.test", u"example", u"static.example.test", u"KEY"};
  producer.ImageUrlTest = [](const ht::String& URL) { return URL.size() % 2 == 0; };
  const ht::String text = ht::Utf8ToUtf16(std::string(bytes));
  // Plain text rewritten: every '<' in the result belongs to a link, picture or icon the producer wrote.
  const ht::String html = ht::ReplaceUrlsInText(ht::EscapeHTMLEntities(text), [&](const ht::String& U) {
    return producer.UrlToHTML(U);
  });
  for (size_t at = html.find(u'<'); at != ht::String::npos; at = html.find(u'<', at + 1)) {
    const std::u16string_view rest = std::u16string_view(html).substr(at);
    if (!rest.starts_with(u"<a href=\"") && !rest.starts_with(u"<img src=\"") && !rest.starts_with(u"</a>"))
      std::abort();
  }
  (void)producer.ReplaceHTMLUrls(text);
  return 0;
}
