// The chat program's settings and data files in the desktop's folders: settings from
// $XDG_CONFIG_HOME/tamberlook/settings.ini (section [chat]), the word completion data "predict.dat" from
// $XDG_DATA_HOME/tamberlook/, copied there from the file shipped beside the executable on first start.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

struct TChatSettings {
  String SenderA = u"Anna Berg";
  String SenderB = u"Tom Keller";
  // A small GIF on the web; offline the viewer shows its placeholder.
  String ImageUrl = u"https://www.w3.org/Icons/w3c_home.gif";
  // The map service is not configured by default: map page addresses are then plain links.
  String MapPageHost;
  String MapDomain;
  String MapStaticHost;
  String MapKey;
};

// The settings from INI text: "[chat]" keys sender_a, sender_b, image_url, map_page_host, map_domain,
// map_static_host, map_key; other sections, unknown keys, comments (";" or "#") and malformed lines are skipped.
// Values are trimmed; a value cannot hold a line break.
TChatSettings ParseChatSettings(std::string_view Text);
// The settings file's path, the settings read from it (defaults when it is missing or unreadable).
String ChatSettingsPath();
TChatSettings LoadChatSettings();

// $XDG_CONFIG_HOME and $XDG_DATA_HOME with the desktop's usual fallbacks (~/.config, ~/.local/share), each followed
// by "/tamberlook/".
String ChatConfigFolder();
String ChatDataFolder();
// The folder of the running executable, ending in '/'.
String ExecutableFolder();

// The path of predict.dat in the data folder, copied there from ShippedFile when it is not there yet. Empty, with
// a message in Error, when neither exists or the copy fails.
String PreparePredictData(const String& ShippedFile, String& Error);

}  // namespace ht
