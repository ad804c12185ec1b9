// Another program on the display, for the drag-and-drop tests: a small undecorated GTK window that is a drag source
// offering raw formats, in a process of its own and written straight on GTK (it stands for a browser or a file
// manager, so it uses nothing of this project).
//
//   drag_peer X Y TARGET=FILE...   a 60 x 60 window at screen X,Y whose drag offers each TARGET with FILE's bytes;
//                                  prints "ready" once shown and "sent TARGET" for each format asked for; ends when
//                                  the drag ends, or after 60 seconds.
#include <gtk/gtk.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TOffer {
  std::string Target;
  std::string Bytes;
};
std::vector<TOffer> Offers;

void DataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* Data, guint, guint, gpointer) {
  gchar* name = gdk_atom_name(gtk_selection_data_get_target(Data));
  const std::string target = name ? name : "";
  g_free(name);
  for (const TOffer& o : Offers)
    if (o.Target == target) {
      gtk_selection_data_set(Data, gtk_selection_data_get_target(Data), 8,
                             reinterpret_cast<const guchar*>(o.Bytes.data()), static_cast<gint>(o.Bytes.size()));
      std::printf("sent %s\n", target.c_str());
      std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: drag_peer X Y TARGET=FILE...\n");
    return 2;
  }
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    const size_t eq = a.rfind('=');
    if (eq == std::string::npos) return 2;
    std::ifstream f(a.substr(eq + 1), std::ios::binary);
    if (!f) return 2;
    std::ostringstream ss;
    ss << f.rdbuf();
    Offers.push_back(TOffer{a.substr(0, eq), ss.str()});
  }
  std::vector<GtkTargetEntry> entries;
  for (TOffer& o : Offers) entries.push_back(GtkTargetEntry{o.Target.data(), 0, 0});

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 60, 60);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, entries.data(), static_cast<gint>(entries.size()), GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(DataGet), nullptr);
  g_signal_connect(box, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { gtk_main_quit(); }),
                   nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                     std::printf("ready\n");
                     std::fflush(stdout);
                     return FALSE;
                   }),
                   nullptr);
  g_timeout_add_seconds(60, +[](gpointer) -> gboolean {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }, nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
