// Markup that arrives from other programs (the clipboard, a drop, a host's insertion) made safe before it joins the
// document: nothing in it may run script, reach a local file or carry one off in a sent message.
//
// What goes: script, iframe, frame, frameset, object, embed, applet, param, control, meta, link and base elements
// with their content; every attribute whose name starts with "on"; every address (href, src, action, background,
// poster, srcset, xlink:href and the other address attributes, CSS url()) that is not http(s), mailto, "#...", a
// raster picture as a data URL ("data:image/" png, jpeg, gif, bmp or the editor's own "bitmap") or a named image
// source ("_resource/...", "_shell.../...", "_dialogicons/...", "_forms/..."). File URLs, paths and relative
// references go with the attribute that holds them. CSS that could hide an address from this check (escapes,
// @import, expression()) goes whole: a style attribute loses its value, a style element goes.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

class THtNode;

// Url may stay in pasted markup.
Boolean IsSafePastedAddress(const String& Url);
// CSS text with every url() that is not a safe address replaced by "none"; empty when the text holds an escape,
// "@import" or "expression(" (nothing of it can be trusted then).
String SafePastedCSS(const String& CSS);
// Root's subtree made safe in place (Root's own attributes too; Root itself is never removed).
void MakePastedNodesSafe(THtNode* Root);
// HTML parsed, made safe and written back.
String SafePastedHTML(const String& HTML);

}  // namespace ht
