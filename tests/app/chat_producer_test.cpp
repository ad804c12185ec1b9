// Balloon HTML and the smiley picker's HTML.
#include <gtest/gtest.h>

#include "app/chat_producer.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

// 2024-03-05 09:05 as a day count.
TDateTime NineOhFive() { return EncodeDate(2024, 3, 5) + EncodeTime(9, 5, 0, 0); }

// Counts matches by restarting the search one character past each hit, so overlapping occurrences
// count separately.
size_t Occurrences(const String& S, const String& Part) {
  size_t n = 0;
  for (size_t at = S.find(Part); at != String::npos; at = S.find(Part, at + 1)) ++n;
  return n;
}

TEST(ChatProducer, BalloonsTakeTheirClassEscapeNameAndTextAndShowHoursAndMinutes) {
  TChatProducer p(u"/img/", nullptr);
  TChatBalloonList L;
  // The last argument decides how the text is written: false turns the ampersand of fish & chips
  // into an entity, while true on the next balloon passes its bold tags through as markup.
  L.Add(std::make_unique<TChatBalloon>(cdToWeb, u"A<b", u"fish & chips", NineOhFive(), false));
  L.Add(std::make_unique<TChatBalloon>(cdFromWeb, u"B", u"<b>bold</b>", NineOhFive(), true));
  EXPECT_EQ(p.Generate(L, 0),
            u"<div class=\"bubble2\"><span class=\"personName\">A&lt;b:</span><br><span class=\"personSay\">fish "
            u"&amp; chips</span><span class=\"time\">09:05</span></div>");
  EXPECT_EQ(p.Generate(L, 1),
            u"<div class=\"bubble\"><span class=\"personName\">B:</span><br><span class=\"personSay\"><b>bold</b>"
            u"</span><span class=\"time\">09:05</span></div>");
  // Index -1 renders the whole list: the balloons follow each other in list order, with nothing
  // between them, inside one body element.
  EXPECT_EQ(p.Generate(L, -1), u"<body>" + p.Generate(L, 0) + p.Generate(L, 1) + u"</body>");
}

TEST(ChatProducer, GenerateOfAnEmptyListIsAnEmptyBodyAndAnIndexBeyondTheListRaises) {
  TChatProducer p(u"/img/", nullptr);
  TChatBalloonList L;
  EXPECT_EQ(p.Generate(L, -1), u"<body></body>");
  // Index 0 is already one past the end of an empty list, whereas -1 asks for the whole list and
  // stays valid.
  EXPECT_THROW(p.Generate(L, 0), EArgumentOutOfRangeException);
}

TEST(ChatProducer, DefaultsAreTheStoredOnes) {
  TChatProducer p(u"/img/", nullptr);
  EXPECT_EQ(p.MenuWidth(), 360);
  EXPECT_EQ(p.MenuHeight(), 250);
  EXPECT_EQ(p.SmileWidth(), 18);
  // A position of 0 means the styles begin with this text, with the width placeholder still
  // unfilled.
  EXPECT_EQ(p.Styles().find(u"body {max-width: %0:dpx;"), 0u);
}

}  // namespace
}  // namespace ht
