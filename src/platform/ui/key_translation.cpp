#include "platform/ui/key_translation.h"

#include <gtk/gtk.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/system_info.h"

namespace ht {

Word KeyCodeOf(unsigned KeyVal) {
  if (KeyVal >= GDK_KEY_a && KeyVal <= GDK_KEY_z) return static_cast<Word>('A' + (KeyVal - GDK_KEY_a));
  if (KeyVal >= GDK_KEY_A && KeyVal <= GDK_KEY_Z) return static_cast<Word>(KeyVal);
  if (KeyVal >= GDK_KEY_0 && KeyVal <= GDK_KEY_9) return static_cast<Word>(KeyVal);
  if (KeyVal >= GDK_KEY_KP_0 && KeyVal <= GDK_KEY_KP_9) return static_cast<Word>(VK_NUMPAD0 + (KeyVal - GDK_KEY_KP_0));
  if (KeyVal >= GDK_KEY_F1 && KeyVal <= GDK_KEY_F24) return static_cast<Word>(VK_F1 + (KeyVal - GDK_KEY_F1));
  switch (KeyVal) {
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: case GDK_KEY_KP_Tab: return VK_TAB;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return VK_RETURN;
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return VK_SHIFT;
    case GDK_KEY_Control_L: case GDK_KEY_Control_R: return VK_CONTROL;
    case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: return VK_MENU;
    case GDK_KEY_Pause: return VK_PAUSE;
    case GDK_KEY_Caps_Lock: return VK_CAPITAL;
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_space: return VK_SPACE;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return VK_PRIOR;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return VK_NEXT;
    case GDK_KEY_End: case GDK_KEY_KP_End: return VK_END;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return VK_HOME;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return VK_LEFT;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return VK_UP;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return VK_RIGHT;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return VK_DOWN;
    case GDK_KEY_Insert: case GDK_KEY_KP_Insert: return VK_INSERT;
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return VK_DELETE;
    case GDK_KEY_KP_Multiply: return VK_MULTIPLY;
    case GDK_KEY_KP_Add: return VK_ADD;
    case GDK_KEY_KP_Separator: return VK_SEPARATOR;
    case GDK_KEY_KP_Subtract: return VK_SUBTRACT;
    case GDK_KEY_KP_Decimal: return VK_DECIMAL;
    case GDK_KEY_KP_Divide: return VK_DIVIDE;
    case GDK_KEY_Menu: return VK_APPS;
    // The main keyboard's keys by both their levels on the common layouts.
    case GDK_KEY_minus: case GDK_KEY_underscore: return VK_OEM_MINUS;
    case GDK_KEY_equal: case GDK_KEY_plus: return VK_OEM_PLUS;
    case GDK_KEY_period: return VK_OEM_PERIOD;
    default: return 0;
  }
}

Word KeySideOf(unsigned KeyVal) {
  switch (KeyVal) {
    case GDK_KEY_Shift_L: return VK_LSHIFT;
    case GDK_KEY_Shift_R: return VK_RSHIFT;
    case GDK_KEY_Control_L: return VK_LCONTROL;
    case GDK_KEY_Control_R: return VK_RCONTROL;
    case GDK_KEY_Alt_L: return VK_LMENU;
    case GDK_KEY_Alt_R: return VK_RMENU;
    default: return 0;
  }
}

bool IsAltGrKey(unsigned KeyVal) {
  return KeyVal == GDK_KEY_ISO_Level3_Shift || KeyVal == GDK_KEY_ISO_Level3_Latch ||
         KeyVal == GDK_KEY_ISO_Level3_Lock || KeyVal == GDK_KEY_Mode_switch;
}

TShiftState ShiftOfStroke(const THtKeyStroke& Stroke) {
  TShiftState shift;
  if (Stroke.State & GDK_SHIFT_MASK) shift.Include(ssShift);
  if (Stroke.State & GDK_CONTROL_MASK) shift.Include(ssCtrl);
  if (Stroke.State & GDK_MOD1_MASK) shift.Include(ssAlt);
  if (Stroke.State & GDK_MOD5_MASK) shift.Include(ssAltGr);
  if (Stroke.State & GDK_BUTTON1_MASK) shift.Include(ssLeft);
  if (Stroke.State & GDK_BUTTON2_MASK) shift.Include(ssMiddle);
  if (Stroke.State & GDK_BUTTON3_MASK) shift.Include(ssRight);
  // The event carries the modifiers held before it: the key's own modifier counts from its press on.
  TShiftStateItem own{};
  bool isModifier = true;
  switch (KeyCodeOf(Stroke.KeyVal)) {
    case VK_SHIFT: own = ssShift; break;
    case VK_CONTROL: own = ssCtrl; break;
    case VK_MENU: own = ssAlt; break;
    default:
      if (IsAltGrKey(Stroke.KeyVal))
        own = ssAltGr;
      else
        isModifier = false;
      break;
  }
  if (isModifier) {
    if (Stroke.Release)
      shift.Exclude(own);
    else
      shift.Include(own);
  }
  return shift;
}

Char KeyPressCharOf(unsigned KeyVal, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl);
  switch (KeyVal) {
    case GDK_KEY_BackSpace: return ctrl ? 127 : 8;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: case GDK_KEY_KP_Tab: return ctrl ? 0 : 9;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return ctrl ? 10 : 13;
    case GDK_KEY_Escape: return 27;
    // Delete is a key, not a character (GDK would give it DEL, 127, which is Ctrl+Backspace here).
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return 0;
    default: break;
  }
  const gunichar c = gdk_keyval_to_unicode(KeyVal);
  if (ctrl) {
    // Ctrl with a letter is its control code, which the editor's key map never types.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return static_cast<Char>(c & 0x1F);
    return 0;
  }
  // Alt alone makes shortcuts, never characters; AltGr chooses the layout's third level, whose characters type.
  if (Shift.Contains(ssAlt) && !Shift.Contains(ssAltGr)) return 0;
  if (c == 0 || c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return static_cast<Char>(c);
}

namespace {

struct TChordModifier {
  const char16_t* Name;
  unsigned KeyVal;
  unsigned Mask;
};

constexpr TChordModifier kChordModifiers[] = {
    {u"ctrl", GDK_KEY_Control_L, GDK_CONTROL_MASK},
    {u"shift", GDK_KEY_Shift_L, GDK_SHIFT_MASK},
    {u"alt", GDK_KEY_Alt_L, GDK_MOD1_MASK},
    {u"altgr", GDK_KEY_ISO_Level3_Shift, GDK_MOD5_MASK},
};

// The mask bit a modifier key's own press adds for the keys after it.
unsigned MaskOfModifierKey(unsigned KeyVal) {
  switch (KeyCodeOf(KeyVal)) {
    case VK_SHIFT: return GDK_SHIFT_MASK;
    case VK_CONTROL: return GDK_CONTROL_MASK;
    case VK_MENU: return GDK_MOD1_MASK;
    default: return IsAltGrKey(KeyVal) ? GDK_MOD5_MASK : 0;
  }
}

// A press and the release of KeyVal with the held mask, then the releases of the held modifiers in reverse.
void AddStroke(std::vector<THtKeyStroke>& Out, unsigned KeyVal, unsigned& Mask) {
  Out.push_back(THtKeyStroke{KeyVal, Mask, false, 0});
  Out.push_back(THtKeyStroke{KeyVal, Mask | MaskOfModifierKey(KeyVal), true, 0});
}

}  // namespace

std::vector<THtKeyStroke> ParseKeyChord(const String& Chord) {
  std::vector<String> parts;
  size_t start = 0;
  for (;;) {
    const size_t plus = Chord.find(u'+', start);
    // "ctrl++" and a trailing "+" name the plus key itself.
    if (plus == String::npos) {
      parts.push_back(Chord.substr(start));
      break;
    }
    if (plus == start && plus + 1 == Chord.size()) {
      parts.push_back(u"plus");
      break;
    }
    parts.push_back(Chord.substr(start, plus - start));
    start = plus + 1;
  }
  std::vector<THtKeyStroke> strokes;
  std::vector<unsigned> held;
  unsigned mask = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const String& part = parts[i];
    if (part.empty()) throw EConvertError(u"Empty key name in \"" + Chord + u"\"");
    if (i + 1 < parts.size()) {
      const TChordModifier* found = nullptr;
      for (const TChordModifier& m : kChordModifiers)
        if (SameText(part, m.Name)) found = &m;
      if (!found) throw EConvertError(u"Unknown modifier \"" + part + u"\" (ctrl, shift, alt, altgr)");
      if (mask & found->Mask) throw EConvertError(u"Modifier \"" + part + u"\" given twice");
      strokes.push_back(THtKeyStroke{found->KeyVal, mask, false, 0});
      mask |= found->Mask;
      held.push_back(found->KeyVal);
      continue;
    }
    const std::string name = Utf16ToUtf8(part);
    unsigned keyval = gdk_keyval_from_name(name.c_str());
    if (keyval == GDK_KEY_VoidSymbol || keyval == 0) throw EConvertError(u"Unknown key name \"" + part + u"\"");
    // A letter with Shift comes as its capital, as the keyboard sends it.
    if (mask & GDK_SHIFT_MASK) {
      guint lower = 0, upper = 0;
      gdk_keyval_convert_case(keyval, &lower, &upper);
      keyval = upper;
    }
    AddStroke(strokes, keyval, mask);
  }
  for (size_t i = held.size(); i-- > 0;) {
    const unsigned own = MaskOfModifierKey(held[i]);
    strokes.push_back(THtKeyStroke{held[i], mask, true, 0});
    mask &= ~own;
  }
  return strokes;
}

std::vector<THtKeyStroke> KeyStrokesOfText(const String& Text) {
  std::vector<THtKeyStroke> strokes;
  for (size_t i = 0; i < Text.size(); ++i) {
    const Char c = Text[i];
    unsigned keyval = 0;
    if (c == u'\n' || c == u'\r')
      keyval = GDK_KEY_Return;
    else if (c == u'\t')
      keyval = GDK_KEY_Tab;
    else
      keyval = gdk_unicode_to_keyval(c);
    // Characters beyond the 16-bit range come only through an input method.
    if (IsSurrogate(c) || keyval == 0 || (c >= 32 && gdk_keyval_to_unicode(keyval) != c))
      throw EConvertError(u"No key types the character U+" + IntToHex(c, 4));
    unsigned mask = 0;
    guint lower = 0, upper = 0;
    gdk_keyval_convert_case(keyval, &lower, &upper);
    if (keyval == upper && lower != upper) {
      // A capital: Shift held around it.
      strokes.push_back(THtKeyStroke{GDK_KEY_Shift_L, 0, false, 0});
      mask = GDK_SHIFT_MASK;
      AddStroke(strokes, keyval, mask);
      strokes.push_back(THtKeyStroke{GDK_KEY_Shift_L, GDK_SHIFT_MASK, true, 0});
    } else {
      AddStroke(strokes, keyval, mask);
    }
  }
  return strokes;
}

namespace {

// The key value of the stroke's key on the layout's first level (the digit under "!" and the like); 0 when there is
// no display or no such key.
unsigned BaseKeyVal(const THtKeyStroke& Stroke) {
  if (!Stroke.HardwareKeycode || !HtDisplayAvailable()) return 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
  guint keyval = 0;
  if (!gdk_keymap_translate_keyboard_state(keymap, Stroke.HardwareKeycode, GdkModifierType(0), 0, &keyval, nullptr,
                                           nullptr, nullptr))
    return 0;
  return keyval;
}

}  // namespace

bool DeliverKeyStroke(TWinControl& Control, const THtKeyStroke& Stroke, const String* Typed) {
  const bool down = !Stroke.Release;
  Word vk = KeyCodeOf(Stroke.KeyVal);
  if (!vk) vk = KeyCodeOf(BaseKeyVal(Stroke));
  if (vk) NoteKeyState(vk, down);
  const TShiftState shift = ShiftOfStroke(Stroke);
  // Tab and Return that the control does not want go on to the window: Tab moves the focus, Return activates.
  if (down && (vk == VK_TAB || vk == VK_RETURN) && !(shift.Contains(ssCtrl) || shift.Contains(ssAlt)) &&
      !(Control.WantedKeys() & (vk == VK_TAB ? DLGC_WANTTAB : DLGC_WANTALLKEYS)))
    return false;
  // The two sides of Shift, Ctrl and Alt are kept apart in the key state.
  const Word side = KeySideOf(Stroke.KeyVal);
  if (side) NoteKeyState(side, down);
  TKeyMessageState state(shift, side);
  Word key = vk;
  if (!down) {
    if (key) Control.KeyUp(key, shift);
    return true;
  }
  if (key) Control.KeyDown(key, shift);
  // A key the handler took (set to 0) types nothing.
  if (vk && !key) return true;
  if (Typed) {
    for (const Char unit : *Typed) {
      Char ch = unit;
      Control.KeyPress(ch);
    }
    return true;
  }
  Char ch = KeyPressCharOf(Stroke.KeyVal, shift);
  if (ch) Control.KeyPress(ch);
  return true;
}

bool PostKeyStroke(const THtKeyStroke& Stroke) {
  HtRequireDisplay();
  // The window with the keyboard focus, else the first shown one.
  GtkWindow* target = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    if (!gtk_widget_get_visible(GTK_WIDGET(w)) || !gtk_widget_get_window(GTK_WIDGET(w))) continue;
    if (!target || gtk_window_has_toplevel_focus(w)) target = w;
  }
  g_list_free(windows);
  if (!target) return false;
  GdkDisplay* display = gdk_display_get_default();
  GdkEvent* event = gdk_event_new(Stroke.Release ? GDK_KEY_RELEASE : GDK_KEY_PRESS);
  GdkEventKey& key = event->key;
  key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(target))));
  key.send_event = FALSE;
  key.time = GDK_CURRENT_TIME;
  key.state = Stroke.State;
  key.keyval = Stroke.KeyVal;
  key.hardware_keycode = static_cast<guint16>(Stroke.HardwareKeycode);
  if (!key.hardware_keycode) {
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), Stroke.KeyVal, &keys, &count) &&
        count > 0) {
      key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
  }
  key.is_modifier = KeySideOf(Stroke.KeyVal) != 0 || IsAltGrKey(Stroke.KeyVal);
  key.string = g_strdup("");
  if (GdkSeat* seat = gdk_display_get_default_seat(display))
    if (GdkDevice* keyboard = gdk_seat_get_keyboard(seat)) gdk_event_set_device(event, keyboard);
  gdk_event_put(event);
  gdk_event_free(event);
  return true;
}

}  // namespace ht
