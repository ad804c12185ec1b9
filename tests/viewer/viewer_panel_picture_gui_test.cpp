// What htviewer puts on the screen, read back from the display server, is what "htcli render" draws offscreen for
// the same file and size: the panel paints through the same back-end, double-buffered, and blits the result. Both
// programs run as processes of their own, with the project's fonts.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "platform/gfx/pictures.h"
#include "platform/gfx/surface.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/viewer_window.h"

extern char** environ;

namespace ht {
namespace {

namespace fs = std::filesystem;

// A program with its standard output on a pipe; stopped when the object goes.
class TChild {
 public:
  explicit TChild(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FOut = out[0];
    if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
  }
  ~TChild() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
    close(FOut);
  }
  // The next line, or "" when the program ends or says nothing for a minute (a hung window fails, never blocks).
  std::string ReadLine() {
    std::string line;
    char c;
    for (;;) {
      pollfd p{FOut, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0) return line;
      if (read(FOut, &c, 1) != 1 || c == '\n') return line;
      line += c;
    }
  }
  // Lines until one starts with Prefix; that line, or "" when none comes.
  std::string WaitFor(const std::string& Prefix) {
    for (;;) {
      std::string line = ReadLine();
      if (line.empty() || line.rfind(Prefix, 0) == 0) return line;
    }
  }
  int Wait() {
    int status = 0;
    waitpid(FPid, &status, 0);
    FPid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t FPid = 0;
  int FOut = -1;
};

struct TGeometry {
  int X = 0, Y = 0, W = 0, H = 0;
};

TGeometry ParseReady(const std::string& line) {
  TGeometry g;
  std::istringstream in(line);
  std::string word;
  in >> word >> g.X >> g.Y >> g.W >> g.H;
  return g;
}

class ViewerPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    HtRequireDisplay();
    // The pictures depend on the fonts: both programs see the project's configuration.
    setenv("FONTCONFIG_FILE", TAMBERLOOK_TEST_DATA "/fonts/fonts.conf", 1);
    FDir = fs::temp_directory_path() / ("ht_viewer_picture_" + std::to_string(getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }

  std::string Path(const std::string& name) const { return (FDir / name).string(); }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  // htcli render's picture of the file at that size, as 0x00RRGGBB.
  std::vector<uint32_t> Rendered(const std::string& html, int w, int h) {
    const std::string png = Path("rendered.png");
    fs::remove(png);
    TChild cli({TAMBERLOOK_HTCLI_FULL, "render", html, png, "--width", std::to_string(w), "--height",
                std::to_string(h)});
    EXPECT_EQ(cli.Wait(), 0);
    const std::string bytes = ReadFile(png);
    std::vector<uint32_t> result;
    if (bytes.empty()) return result;
    gfx::TGfxPicture picture = gfx::DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const gfx::TGfxSurface& s = picture.Frames.at(0).Pixels;
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) result.push_back(s.Pixel(x, y) & 0xFFFFFF);
    return result;
  }

  // The screen inside the client area the viewer reported.
  static std::vector<uint32_t> OnScreen(const TGeometry& g) {
    return HtReadScreenPixels(TRect{g.X, g.Y, g.X + g.W, g.Y + g.H});
  }

  // Pixels that differ, with the first one described.
  static size_t Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int w, std::string& first) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (a[i] != b[i]) {
        if (n++ == 0) {
          std::ostringstream s;
          s << "at " << i % w << "," << i / w << std::hex << ": screen " << a[i] << " rendered " << b[i];
          first = s.str();
        }
      }
    return n;
  }

  void ExpectSamePicture(const TGeometry& g, const std::string& html, const char* what) {
    ASSERT_GT(g.W, 0) << what;
    const std::vector<uint32_t> rendered = Rendered(html, g.W, g.H);
    const std::vector<uint32_t> screen = OnScreen(g);
    ASSERT_EQ(screen.size(), size_t(g.W) * size_t(g.H)) << what;
    ASSERT_EQ(rendered.size(), screen.size()) << what;
    std::string first;
    EXPECT_EQ(Differences(screen, rendered, g.W, first), 0u) << what << " " << first;
  }

  fs::path FDir;
};

const char* const kPage =
    "<html><head><style>body{margin:10px;font:16px 'Times New Roman'} .c{color:#1a5;font-family:Arial}</style>"
    "</head><body><h1 id=title>Pictures on the screen</h1><p class=c>Text in a paragraph, <b>bold</b> and "
    "<i>italic</i>, long enough to wrap when the window is narrow: the quick brown fox jumps over the lazy "
    "dog.</p><div style='width:120px;height:40px;background:#c33;border:3px solid #333;border-radius:6px'></div>"
    "<p>Unstyled text in the document's default font.</p></body></html>";

TEST_F(ViewerPicture, TheWindowShowsWhatTheOffscreenRendererDraws) {
  WriteFile("page.html", kPage);
  TChild viewer({TAMBERLOOK_HTVIEWER, Path("page.html"), "--size", "420x260", "--bars", "none", "--log"});
  const TGeometry g = ParseReady(viewer.WaitFor("ready "));
  EXPECT_EQ(g.W, 420);
  EXPECT_EQ(g.H, 260);
  ExpectSamePicture(g, Path("page.html"), "first paint");
}

TEST_F(ViewerPicture, AfterAResizeTheWindowShowsTheNewLayout) {
  WriteFile("page.html", kPage);
  TChild viewer({TAMBERLOOK_HTVIEWER, Path("page.html"), "--size", "420x260", "--bars", "none", "--log"});
  const TGeometry g = ParseReady(viewer.WaitFor("ready "));
  ASSERT_EQ(g.W, 420);
  // The desktop resizes the window: the panel follows and lays the document out again.
  TChild resize({"/usr/bin/xdotool", "search", "--name", "^htviewer$", "windowsize", "%@", "300", "340"});
  EXPECT_EQ(resize.Wait(), 0);
  const TGeometry h = ParseReady(viewer.WaitFor("ready "));
  EXPECT_EQ(h.W, 300);
  EXPECT_EQ(h.H, 340);
  ExpectSamePicture(h, Path("page.html"), "after the resize");
}

TEST_F(ViewerPicture, BesideAScrollBarTheClientAreaShowsTheDocumentLaidOutForIt) {
  WriteFile("tall.html", std::string(kPage).replace(std::string(kPage).find("</body>"), 7,
                                                    "<div style='height:900px;background:#9cf'></div></body>"));
  TChild viewer({TAMBERLOOK_HTVIEWER, Path("tall.html"), "--size", "360x240", "--log"});
  const TGeometry g = ParseReady(viewer.WaitFor("ready "));
  // The vertical bar takes its width from the client area; no horizontal bar is needed.
  EXPECT_LT(g.W, 360);
  EXPECT_EQ(g.H, 240);
  ExpectSamePicture(g, Path("tall.html"), "beside the bar");
}

// The log lines scripts and tests read: the view after a zoomed first paint, clicks with their buttons, links with
// --links, and scrolling by the wheel.
TEST_F(ViewerPicture, HtviewerLogsTheViewClicksLinksAndScrolling) {
  WriteFile("log.html",
            "<html><body style='margin:0;font:16px Arial'><div id=top style='height:40px'>Top "
            "<a id=lnk href='#end'>link</a></div><div style='height:900px'></div><p id=end>end</p></body></html>");
  TChild viewer({TAMBERLOOK_HTVIEWER, Path("log.html"), "--size", "300x200", "--scale", "150", "--links", "--log"});
  const TGeometry g = ParseReady(viewer.WaitFor("ready "));
  ASSERT_GT(g.W, 0);
  EXPECT_EQ(viewer.ReadLine(), "view 0 0 150");
  const auto xdotool = [](std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    TChild tool(args);
    return tool.Wait();
  };
  // A right click in the empty block: only the extended click, for the block, the body and the root.
  ASSERT_EQ(xdotool({"mousemove", std::to_string(g.X + 100), std::to_string(g.Y + 150), "click", "3"}), 0);
  EXPECT_EQ(viewer.ReadLine(), "element-click-ex div right");
  EXPECT_EQ(viewer.ReadLine(), "element-click-ex body right");
  EXPECT_EQ(viewer.ReadLine(), "element-click-ex html right");
  // The link at 1.5 times ("Top " is about 45 pixels wide there): the link's click is the click.
  ASSERT_EQ(xdotool({"mousemove", std::to_string(g.X + 75), std::to_string(g.Y + 15), "click", "1"}), 0);
  EXPECT_EQ(viewer.ReadLine(), "url-click #lnk #end");
  EXPECT_EQ(viewer.ReadLine(), "element-click #lnk");
  EXPECT_EQ(viewer.ReadLine(), "element-click-ex #lnk left");
  // One notch of the wheel down. The panel gets there in animated steps, each logged as it happens; the view is
  // reported once a frame is on the screen, so on a busy machine it may show a later step than the first: it shows
  // one of the offsets scrolled to, never the top.
  ASSERT_EQ(xdotool({"click", "5"}), 0);
  std::string line = viewer.WaitFor("scroll ");
  std::set<std::string> offsets;
  for (; !line.empty() && line.rfind("view ", 0) != 0; line = viewer.ReadLine()) {
    if (line.rfind("scroll ", 0) != 0) continue;
    EXPECT_EQ(line.rfind("scroll 0 ", 0), 0u) << line;
    EXPECT_NE(line, "scroll 0 0");
    offsets.insert(line.substr(9));
  }
  ASSERT_FALSE(offsets.empty());
  const std::string prefix = "view 0 ", suffix = " 150";
  ASSERT_TRUE(line.size() > prefix.size() + suffix.size() && line.rfind(prefix, 0) == 0 &&
              line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
      << line;
  EXPECT_EQ(offsets.count(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size())), 1u) << line;
}

TEST_F(ViewerPicture, ALocalBackgroundPictureIsShownAsTheRendererShowsIt) {
  gfx::TGfxSurface tile(8, 8);
  tile.Fill(gfx::TGfxRect{0, 0, 8, 8}, 0xFFF0E020u);
  tile.SavePNG(Path("tile.png"));
  WriteFile("bg.html",
            "<html><body style='margin:0'><div style='width:200px;height:100px;background:url(tile.png)'>"
            "</div></body></html>");
  TChild viewer({TAMBERLOOK_HTVIEWER, Path("bg.html"), "--size", "240x140", "--bars", "none", "--log"});
  const TGeometry g = ParseReady(viewer.WaitFor("ready "));
  ExpectSamePicture(g, Path("bg.html"), "background picture");
  // The picture really is on the screen (not two blank pictures that agree).
  const std::vector<uint32_t> screen = OnScreen(g);
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen[size_t(g.W) * 50 + 100], 0xF0E020u);
  EXPECT_EQ(screen[size_t(g.W) * 120 + 220], 0xFFFFFFu);
}

TEST_F(ViewerPicture, APictureOutsideTheDocumentsFolderIsNotShown) {
  fs::create_directories(FDir / "doc");
  gfx::TGfxSurface tile(8, 8);
  tile.Fill(gfx::TGfxRect{0, 0, 8, 8}, 0xFFC02020u);
  tile.SavePNG(Path("outside.png"));
  WriteFile("doc/page.html",
            "<html><body style='margin:0'><div style='width:100px;height:60px;background:url(../outside.png)'>"
            "</div><img src='" + Path("outside.png") + "' width=20 height=20></body></html>");
  TChild viewer({TAMBERLOOK_HTVIEWER, Path("doc/page.html"), "--size", "160x100", "--bars", "none", "--log"});
  const TGeometry g = ParseReady(viewer.WaitFor("ready "));
  const std::vector<uint32_t> screen = OnScreen(g);
  ASSERT_EQ(screen.size(), size_t(g.W) * size_t(g.H));
  for (size_t i = 0; i < screen.size(); ++i)
    ASSERT_NE(screen[i], 0xC02020u) << "the picture outside the folder shows at " << i % g.W << "," << i / g.W;
}

}  // namespace
}  // namespace ht
