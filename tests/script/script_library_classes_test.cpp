/*
 * Runs script programs against the library classes for containers, paths, files, ini files, zip
 * archives and the internet client, and checks the text that Run returns: a result, "(none)" when
 * the program sets none, or "error: " and a message. The fixture supplies a scratch folder tree in
 * which "allowed" is the scripts' working folder and "outside" must stay untouched. Tests that
 * change files rebuild this tree between cases by calling TearDown and SetUp themselves. Zip
 * archives that the script classes would not write are assembled here as raw bytes, put into
 * "allowed" and then opened by a script.
 */
#include <stdlib.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/unicode.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_values.h"
#include "script_scratch_tree.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

using ScriptLibraryClasses = TScriptScratchTree;

struct TCase {
  const char* program;
  // Compared in full by the container test, but only as the beginning of the output by the file
  // test.
  const char* expected;
};

TEST_F(ScriptLibraryClasses, ContainersAndPaths) {
  // In the first row, setting bit 3 grows the set to 4 bits and bit 0 is the first one clear,
  // which gives "40True"; with all bits set, OpenBit equals Size. Collection IDs follow the order
  // of creation, not position: after two Adds, Insert(0) puts the item with ID 2 in front, so
  // "3x22" is the count 3, the name 'x' now at index 1, index 2 and ID 2. Deleting an item does
  // not renumber the rest.
  const TCase cases[] = {
      {"b := TBits.Create; b[3] := True; result := IntToStr(b.Size) + IntToStr(b.OpenBit) + string(b[3])", "40True"},
      {"b := TBits.Create; b.Size := 2; b[0] := True; b[1] := True; result := b.OpenBit", "2"},
      {"b := TBits.Create; result := b[5]", "error: Bits index out of range"},
      {"b := TBits.Create; b[-1] := True", "error: Bits index out of range"},
      {"b := TBits.Create; b[100000000] := True", "error: Bits index out of range"},
      {"c := TCollection.Create(nil); c.Add.DisplayName := 'x'; c.Add; c.Insert(0);"
       "result := IntToStr(c.Count) + c[1].DisplayName + IntToStr(c[2].Index) + IntToStr(c[0].ID)", "3x22"},
      {"c := TCollection.Create(nil); c.Add; c.Add; c.Delete(0); result := c[0].ID", "1"},
      {"c := TCollection.Create(TCollectionItem); result := c.Add.ClassName", "TCollectionItem"},
      {"c := TCollection.Create(TStringList)", "error: TStringList is not a collection item class"},
      {"c := TCollection.Create(nil); c.Add; result := c[0].Collection = c", "True"},
      {"c := TCollection.Create(nil); c.Add.Free", "error: Object TCollectionItem is not owned by the script"},
      {"c := TCollection.Create(nil); result := c[0]", "error: List index out of bounds (0)"},
      {"o := TComponent.Create(nil); k := TComponent.Create(o); k.Name := 'kid';"
       "result := IntToStr(o.ComponentCount) + o.FindComponent('kid').Name + string(k.Owner = o)", "1kidTrue"},
      // The owner frees its component once; the engine leaves it alone.
      {"o := TComponent.Create(nil); k := TComponent.Create(o); o.Free; result := k = nil", "False"},
      {"k := TComponent.Create(TStringList.Create)", "error: TStringList is not a component"},
      {"l := TObjectList.Create; a := TStringList.Create; l.Add(a); l.Add(TBits.Create);"
       "result := IntToStr(l.Count) + l.First.ClassName + l.Last.ClassName + IntToStr(l.IndexOf(a))", "2TStringListTBits0"},
      {"l := TObjectList.Create; l.Add(TBits.Create); l.Add(TStringList.Create); result := '';"
       "for o in l do result := result + o.ClassName", "TBitsTStringList"},
      // The list holds its items by reference: one freed reads as nil.
      {"l := TObjectList.Create; a := TBits.Create; l.Add(a); a.Free; result := l[0] = nil", "True"},
      {"s := TObjectStack.Create; s.Push(TBits.Create); s.Push(TStringList.Create);"
       "result := s.Pop.ClassName + s.Peek.ClassName + IntToStr(s.Count)", "TStringListTBits1"},
      {"s := TObjectStack.Create; s.Pop", "error: List is empty"},
      {"q := TObjectQueue.Create; q.Enqueue(TBits.Create); q.Enqueue(TStringList.Create);"
       "result := q.Dequeue.ClassName + q.Peek.ClassName + IntToStr(q.Count)", "TBitsTStringList1"},
      {"q := TObjectQueue.Create; q.Dequeue", "error: List is empty"},
      {"result := TPath.Combine('a', 'b.txt') + '|' + TPath.Combine('a/', '/b') + '|' + TPath.Combine('', 'c')",
       "a/b.txt|/b|c"},
      {"result := TPath.GetExtension('x/a.tar.gz') + TPath.GetFileName('/x/a.b') + TPath.GetDirectoryName('/x/a.b')",
       ".gza.b/x"},
      {"result := TPath.GetFileNameWithoutExtension('/x/y.tar.gz') + TPath.ChangeExtension('a.txt', 'md')",
       "y.tara.md"},
      {"result := string(TPath.IsPathRooted('/a')) + string(TPath.HasExtension('a'))", "TrueFalse"},
      {"result := ssShift + ssCtrl + ssCommand", "11"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Run(c.program), c.expected) << c.program;
}

TEST_F(ScriptLibraryClasses, FilesFoldersIniFilesAndZipFiles) {
  const TCase cases[] = {
      {"TFile.WriteAllText('t.txt', 'h\u00e9'); TFile.AppendAllText('t.txt', '!');"
       "result := TFile.ReadAllText('t.txt') + IntToStr(TFile.GetSize('t.txt')) + string(TFile.Exists('t.txt'))",
       "h\u00e9!4True"},
      {"TFile.WriteAllText('l.txt', 'a' + char(13) + char(10) + 'b' + char(10) + 'c'); x := TFile.ReadAllLines('l.txt');"
       "result := IntToStr(Length(x)) + x[0] + x[1] + x[2]", "3abc"},
      {"TFile.WriteAllBytes('b.bin', StringtoBytes('AB')); x := TFile.ReadAllBytes('b.bin'); result := x[0] + x[1]",
       "131"},
      {"TFile.Copy('a.txt', 'c.txt'); TFile.Move('c.txt', 'sub/d.txt'); TFile.Delete('a.txt');"
       "result := string(TFile.Exists('a.txt')) + TFile.ReadAllText('sub/d.txt')", "Falsea"},
      {"TFile.Copy('a.txt', 'sub')", "error: Cannot copy file a.txt: "},
      {"result := TFile.ReadAllText('nope.txt')", "error: Cannot open file"},
      // A whole value per byte: byte arrays stay small.
      {"TFile.WriteAllText('big.txt', ''.Create('x', 1048576)); TFile.AppendAllText('big.txt', 'y');"
       "x := TFile.ReadAllBytes('big.txt')",
       "error: File too large: "},
      {"TDirectory.CreateDirectory('x/y'); TFile.WriteAllText('x/y/1.txt', ''); TFile.WriteAllText('x/y/2.md', '');"
       "f := TDirectory.GetFiles('x/y'); g := TDirectory.GetFiles('x/y', '*.md'); d := TDirectory.GetDirectories('x');"
       "result := IntToStr(Length(f)) + f[0] + g[0] + d[0]", "2x/y/1.txtx/y/2.mdx/y"},
      {"TDirectory.CreateDirectory('e'); result := string(TDirectory.IsEmpty('e')); TDirectory.Delete('e');"
       "result := result + string(TDirectory.Exists('e'))", "TrueFalse"},
      {"TDirectory.Delete('sub/../sub', True); result := TDirectory.Exists('sub')", "False"},
      {"TDirectory.SetCurrentDirectory('sub'); TFile.WriteAllText('n.txt', 'n');"
       "result := ExtractFileName(TDirectory.GetCurrentDirectory)", "sub"},
      {"i := TIniFile.Create('a.ini'); i.WriteString('S', 'k', 'v'); i.WriteInteger('S', 'n', 5); i.WriteBool('T', 'b', True);"
       "result := TIniFile.Create('a.ini').SectionExists('S'); i.UpdateFile; j := TIniFile.Create('a.ini'); result := j.ReadString('s', 'K', '') + IntToStr(j.ReadInteger('S', 'n', 0)) +"
       "string(j.ReadBool('T', 'b', False)) + string(j.SectionExists('T')) + string(j.ValueExists('S', 'x')) + string(result)",
       "v5TrueTrueFalseFalse"},
      {"i := TIniFile.Create('a.ini'); i.WriteString('S', 'k', 'v'); i.WriteString('U', 'k', 'w'); i.EraseSection('S');"
       "l := TStringList.Create; i.ReadSections(l); result := l.CommaText", "U"},
      {"i := TIniFile.Create('a.ini'); i.WriteString('S', 'k', 'a' + char(10) + '[x]')",
       "error: Line break in an initialisation file entry"},
      {"z := TZipFile.Create; z.Open('z.zip', zmWrite); z.Add('a.txt'); z.Add('a.txt', 'in/b.txt'); z.Close;"
       "z.Open('z.zip', zmRead); n := z.FileNames; z.ExtractAll('sub');"
       "result := IntToStr(z.FileCount) + n[1] + z.FileName[0] + TFile.ReadAllText('sub/in/b.txt') + string(TZipFile.IsValid('z.zip'))",
       "2in/b.txta.txtaTrue"},
      {"TZipFile.ZipDirectoryContents('z.zip', 'sub'); result := TZipFile.IsValid('z.zip') and not TZipFile.IsValid('a.txt')",
       "True"},
      {"z := TZipFile.Create; z.Open('z.zip', zmWrite); z.Add('a.txt', '../x')", "error: Invalid zip entry name: ../x"},
      {"z := TZipFile.Create; z.Open('a.txt', zmRead)", "error: Zip file is corrupt: a.txt"},
      // Read-write: the old entries stay readable, added ones are readable at once, and Close writes both back.
      {"z := TZipFile.Create; z.Open('z.zip', zmWrite); z.Add('a.txt'); z.Close; z.Open('z.zip', zmReadWrite);"
       "z.Add('a.txt', 'in/b.txt'); x := z.Read('in/b.txt'); y := z.Read('a.txt'); z.Close; z.Open('z.zip', zmRead);"
       "z.ExtractAll('sub'); result := IntToStr(z.FileCount) + z.FileName[1] + IntToStr(x[0]) + IntToStr(y[0]) +"
       "TFile.ReadAllText('sub/a.txt') + TFile.ReadAllText('sub/in/b.txt')",
       "2in/b.txt9797aa"},
      {"z := TZipFile.Create; z.Open('n.zip', zmReadWrite); z.Add('a.txt'); z.Close; z.Open('n.zip', zmReadWrite);"
       "z.Add('a.txt', 'c.txt'); z.Add('a.txt', 'd.txt'); z.Close; z.Open('n.zip', zmRead); result := z.FileNames",
       "[a.txt, c.txt, d.txt]"},
      // Nothing added: the file is left as it was.
      {"TZipFile.ZipDirectoryContents('z.zip', 'sub'); n := TFile.GetSize('z.zip'); z := TZipFile.Create;"
       "z.Open('z.zip', zmReadWrite); z.Close; result := TFile.GetSize('z.zip') - n", "0"},
      {"z := TZipFile.Create; z.Open('n.zip', zmWrite); z.Read('a.txt')", "error: Zip file is not open for reading"},
      {"TZipFile.ZipDirectoryContents('z.zip', 'sub'); z := TZipFile.Create; z.Open('z.zip', zmRead); z.Add('a.txt')",
       "error: Zip file is not open for writing"},
      {"z := TZipFile.Create; z.Open('z.zip', 7)", "error: Zip file mode not supported"},
      {"z := TZipFile.Create; z.Open('a.txt', zmReadWrite)", "error: Zip file is corrupt: a.txt"},
      // A name added again replaces the entry for Read as it does for ExtractAll (which writes them in order).
      {"TFile.WriteAllText('b.txt', 'b'); z := TZipFile.Create; z.Open('z.zip', zmWrite); z.Add('a.txt', 'x');"
       "z.Close; z.Open('z.zip', zmReadWrite); z.Add('b.txt', 'x'); r := z.Read('x'); z.Close; z.Open('z.zip', zmRead);"
       "z.ExtractAll('sub'); result := IntToStr(r[0]) + IntToStr(z.Read('x')[0]) + TFile.ReadAllText('sub/x')",
       "9898b"},
  };
  for (const TCase& c : cases) {
    // The fixture prepares one tree per test, but these rows delete, move and overwrite the same
    // names, so each row needs a fresh one. TearDown comes first because the framework has already
    // called SetUp, and the framework's own closing TearDown then matches the last SetUp.
    TearDown();
    SetUp();
    // Compares just as many characters as the expected text has, so a row can stop where the
    // message goes on with details, as in "error: Cannot copy file a.txt: ".
    EXPECT_EQ(Run(c.program).substr(0, std::string(c.expected).size()), c.expected) << c.program;
  }
  // Another program reads what the classes wrote.
  EXPECT_EQ(Run("TFile.WriteAllText('w.txt', 'x'); i := TIniFile.Create('w.ini'); i.WriteString('S', 'k', 'v')"), "(none)");
  // Reads the files from C++ and not through the script classes, so a mistake made alike in
  // writing and reading would still show.
  EXPECT_EQ(Text("allowed/w.txt"), "x");
  // The program called neither UpdateFile nor Free, so this also shows that pending ini changes
  // reach the disk by the end of the run.
  EXPECT_EQ(Text("allowed/w.ini"), "[S]\nk=v\n\n");
}

// Each file, folder and archive routine with a path inside the allowed folder, one with "..", one through a
// symbolic link out, and the first one without a grant.
TEST_F(ScriptLibraryClasses, EveryFileRoutineGoesThroughTheAccessCheck) {
  const struct {
    // A script with one "%s" where the path goes. Text after the mark is kept: "%s.zip" with a.txt
    // becomes a.txt.zip, and '%s/new' with sub becomes sub/new.
    const char* call;
    bool folder;  // the path is a folder: "sub" inside, "../outside" and "out" outside
  } calls[] = {
      {"TFile.Exists('%s')", false},
      {"TFile.ReadAllText('%s')", false},
      {"TFile.WriteAllText('%s', 'x')", false},
      {"TFile.AppendAllText('%s', 'x')", false},
      {"TFile.ReadAllLines('%s')", false},
      {"TFile.ReadAllBytes('%s')", false},
      {"TFile.WriteAllBytes('%s', StringtoBytes('x'))", false},
      {"TFile.GetSize('%s')", false},
      {"TFile.Copy('%s', 'copy.txt')", false},
      {"TFile.Copy('a.txt', '%s.copy')", false},
      {"TFile.Move('%s', 'moved.txt')", false},
      {"TFile.Delete('%s')", false},
      {"TDirectory.Exists('%s')", true},
      {"TDirectory.CreateDirectory('%s/new')", true},
      {"TDirectory.GetFiles('%s')", true},
      {"TDirectory.GetDirectories('%s', '*')", true},
      {"TDirectory.IsEmpty('%s')", true},
      {"TDirectory.Delete('%s', True)", true},
      {"TDirectory.SetCurrentDirectory('%s')", true},
      {"TIniFile.Create('%s')", false},
      {"TZipFile.Create.Open('%s.zip', zmWrite)", false},
      {"TZipFile.Create.Open('%s', zmRead)", false},
      {"TZipFile.Create.Open('%s.zip', zmReadWrite)", false},
      {"TZipFile.IsValid('%s')", false},
      {"TZipFile.ZipDirectoryContents('%s.zip', 'sub')", false},
      {"TZipFile.ZipDirectoryContents('new.zip', '%s')", true},
      {"TZipFile.ExtractZipFile('z.zip', '%s')", true},
      {"z := TZipFile.Create; z.Open('z.zip', zmRead); z.ExtractAll('%s')", true},
      {"z := TZipFile.Create; z.Open('z.zip', zmRead); z.Extract('a.txt', '%s')", true},
      {"z := TZipFile.Create; z.Open('z.zip', zmWrite); z.Add('%s')", false},
  };
  // Puts the path in place of the first "%s". A call without the mark would make replace throw
  // std::out_of_range, so each row must have one.
  const auto fill = [](const char* Call, const std::string& Path) {
    std::string s = Call;
    s.replace(s.find("%s"), 2, Path);
    return s;
  };
  // Each call runs four times: once inside the allowed folder, twice with a path that leads
  // outside, and once inside but without the grant.
  for (const auto& [call, folder] : calls) {
    TearDown();
    SetUp();
    // An archive to read from, made by the routines themselves.
    ASSERT_EQ(Run("z := TZipFile.Create; z.Open('z.zip', zmWrite); z.Add('a.txt'); z.Close"), "(none)");
    const std::string inside = folder ? "sub" : "a.txt";
    const std::string allowed = Run(fill(call, inside));
    // Looks for a denial and accepts other errors, because some calls fail for a good reason:
    // opening a.txt as an archive reports a corrupt zip file, which shows that it got past the
    // access check.
    EXPECT_EQ(allowed.find("error: File access denied"), std::string::npos) << call << ": " << allowed;
    // The permitted call may have deleted or moved a.txt or sub, so the tree and its z.zip are
    // made anew. Otherwise the calls below could fail for a missing file and not for the access
    // check.
    TearDown();
    SetUp();
    ASSERT_EQ(Run("z := TZipFile.Create; z.Open('z.zip', zmWrite); z.Add('a.txt'); z.Close"), "(none)");
    // The first path leaves by "..", the second through the link "out" inside the allowed folder.
    // The kind of path follows the row, so that a folder routine is not refused merely for being
    // handed a file.
    for (const std::string& bad : folder ? std::vector<std::string>{"../outside", "out"}
                                         : std::vector<std::string>{"../outside/secret.txt", "out/secret.txt"}) {
      const std::string r = Run(fill(call, bad));
      // rfind with position 0 tests whether the text starts with the prefix. The denial must be
      // the first error reported.
      EXPECT_EQ(r.rfind("error: File access denied: ", 0), 0u) << call << " " << bad << ": " << r;
    }
    // The same inside path as in the permitted run, now with false for the grant, so the grant is
    // the one thing that can cause this refusal.
    const std::string ungranted = Run(fill(call, inside), false);
    EXPECT_EQ(ungranted.rfind("error: File access denied: ", 0), 0u) << call << ": " << ungranted;
    EXPECT_EQ(Text("outside/secret.txt"), "s") << call;
    // Counts the entries of "outside": secret.txt must be the sole one. This catches a copy,
    // folder or archive created there even if the script reported a denial.
    EXPECT_EQ(std::distance(fs::directory_iterator(Root / "outside"), fs::directory_iterator()), 1) << call;
  }
}

// A zip archive built byte by byte, so that an entry can lie about itself.
struct TZipEntry {
  std::string Name;
  std::string Data;
  // Written into both headers as the unpacked size. UINT32_MAX marks "not set", so it cannot
  // itself be used as a claim.
  uint32_t ClaimedSize = UINT32_MAX;  // the real size unless set
  // Marks the entry as a symbolic link in its file mode; Data is then the path that the link
  // points to.
  bool Link = false;
};

// Returns a complete archive: for each entry a local header, name and packed data go to "out"
// while the matching directory record gathers in "dir", then the directory and the end record are
// appended. The checksum and packed size are true values even when the claimed size is not, so a
// size mismatch is the one thing wrong with such an entry.
std::string BuildZip(const std::vector<TZipEntry>& Entries) {
  std::string out, dir;
  // Zip fields are little-endian. Writing byte by byte keeps the output the same on any host:
  // 0x1234 is stored as 34 12.
  const auto put16 = [](std::string& d, uint32_t v) {
    d += static_cast<char>(v & 0xFF);
    d += static_cast<char>((v >> 8) & 0xFF);
  };
  const auto put32 = [&](std::string& d, uint32_t v) {
    put16(d, v & 0xFFFF);
    put16(d, v >> 16);
  };
  for (const TZipEntry& e : Entries) {
    // The single deflate call below must finish the whole stream, so the buffer is sized for the
    // worst case up front and cut to the real length afterwards.
    std::string packed(compressBound(static_cast<uLong>(e.Data.size())) + 16, '\0');
    z_stream z{};
    // Negative window bits make zlib write a raw deflate stream without its own header and
    // checksum, which is the form zip entries hold.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(e.Data.data()));
    z.avail_in = static_cast<uInt>(e.Data.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.Data.data()),
                                                     static_cast<uInt>(e.Data.size())));
    const uint32_t size = e.ClaimedSize == UINT32_MAX ? static_cast<uint32_t>(e.Data.size()) : e.ClaimedSize;
    // Taken before the local header is written, because the directory record must point at the
    // start of that header. For a second entry it is 30 header bytes plus the first entry's name
    // and packed length.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    put32(out, 0x04034b50);
    // Version needed, flags, method, time and date; method 8 is deflate. The order and widths are
    // fixed by the zip format, so no field can be left out even when it is zero.
    for (uint32_t v : {20u, 0u, 8u, 0u, 0u}) put16(out, v);
    put32(out, crc);
    put32(out, static_cast<uint32_t>(packed.size()));
    put32(out, size);
    put16(out, static_cast<uint32_t>(e.Name.size()));
    put16(out, 0);
    out += e.Name + packed;
    put32(dir, 0x02014b50);
    // The first field names the system that made the archive in its high byte; 3 stands for Unix,
    // which gives the file mode written below its meaning.
    for (uint32_t v : {3u << 8 | 20u, 20u, 0u, 8u, 0u, 0u}) put16(dir, v);
    put32(dir, crc);
    put32(dir, static_cast<uint32_t>(packed.size()));
    put32(dir, size);
    // Name length, then the lengths of the extra field and comment, the disk number and the
    // internal attributes.
    for (uint32_t v : {static_cast<uint32_t>(e.Name.size()), 0u, 0u, 0u, 0u}) put16(dir, v);
    // The Unix mode sits in the upper 16 bits of the external attributes: 0120777 is a symbolic
    // link, 0100644 a regular file.
    put32(dir, (e.Link ? 0120777u : 0100644u) << 16);
    put32(dir, offset);
    dir += e.Name;
  }
  // Must be read before the directory is appended, since the end record stores where the directory
  // starts.
  const uint32_t dirAt = static_cast<uint32_t>(out.size());
  out += dir;
  put32(out, 0x06054b50);
  // Two disk numbers, then the entry count twice, for this disk and for the whole archive.
  for (uint32_t v : {0u, 0u, static_cast<uint32_t>(Entries.size()), static_cast<uint32_t>(Entries.size())})
    put16(out, v);
  put32(out, static_cast<uint32_t>(dir.size()));
  put32(out, dirAt);
  put16(out, 0);
  return out;
}

// Extracts archives with names that climb out, absolute, backslash and drive-letter names, links
// and false sizes, and checks both the message and the disk after each. The first row is an
// ordinary archive, so a reader that refused everything would fail too.
TEST_F(ScriptLibraryClasses, HostileArchivesAreRefused) {
  // Zeros pack extremely well, so the archive stays small while the entry declares its true 65
  // MiB.
  const std::string bomb(65u << 20, '\0');  // packs to some 64 KB
  const struct {
    std::vector<TZipEntry> entries;
    const char* expected;
  } cases[] = {
      {{{"ok.txt", "fine"}}, "(none)"},
      {{{"ok.txt", "fine"}, {"../x", "escaped"}}, "error: Invalid zip entry name: ../x"},
      {{{"a/../../x", "escaped"}}, "error: Invalid zip entry name: a/../../x"},
      {{{"/tmp/x", "escaped"}}, "error: Invalid zip entry name: /tmp/x"},
      {{{"..\\x", "escaped"}}, "error: Invalid zip entry name: ..\\x"},
      {{{"C:x", "escaped"}}, "error: Invalid zip entry name: C:x"},
      {{{"ln", "/etc/passwd", UINT32_MAX, true}}, "error: Zip entry is a link: ln"},
      // An entry bigger than allowed, and one that unpacks to more than it claims.
      {{{"big", bomb}}, "error: Zip entry too large: big"},
      {{{"liar", std::string(4096, 'x'), 10}}, "error: Zip file is corrupt: liar"},
      {{{"short", "abc", 10}}, "error: Zip file is corrupt: short"},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    // The temporary stream is closed at the end of this statement, so the archive is complete on
    // disk before the script opens it.
    std::ofstream(Root / "allowed" / "h.zip", std::ios::binary) << BuildZip(c.entries);
    // In the second row the sound ok.txt comes before the bad entry, yet sub must be empty
    // afterwards: the names are checked before the first file is written.
    EXPECT_EQ(Run("z := TZipFile.Create; z.Open('h.zip', zmRead); z.ExtractAll('sub')"), c.expected)
        << c.expected;
    // Nothing was written from a refused archive, and nothing ever outside the target folder.
    if (std::string(c.expected) != "(none)") EXPECT_TRUE(fs::is_empty(Root / "allowed" / "sub")) << c.expected;
    // Where "../x" would land when taken from the target folder sub.
    EXPECT_FALSE(fs::exists(Root / "allowed" / "x"));
    // Where the same name would land when taken from the working folder "allowed".
    EXPECT_FALSE(fs::exists(Root / "x"));
  }
  // Uses the h.zip left by the last row of the loop, so the "short" row must stay last and no
  // reset may come before this line. It checks that extracting one entry by name refuses a false
  // size just as ExtractAll does.
  EXPECT_EQ(Run("z := TZipFile.Create; z.Open('h.zip', zmRead); z.Extract('short', 'sub')"),
            "error: Zip file is corrupt: short");
  // A link already in the target folder does not lead an entry out.
  TearDown();
  SetUp();
  // The target is now ".", the allowed folder itself, because the link "out" lies there; in sub
  // the name out/y.txt would meet no link.
  std::ofstream(Root / "allowed" / "h.zip", std::ios::binary) << BuildZip({{"out/y.txt", "y"}});
  EXPECT_EQ(Run("z := TZipFile.Create; z.Open('h.zip', zmRead); z.ExtractAll('.')"),
            "error: Invalid zip entry name: out/y.txt");
  EXPECT_FALSE(fs::exists(Root / "outside" / "y.txt"));
  // Nor does it make a folder where the link leads before the entry is refused.
  std::ofstream(Root / "allowed" / "h.zip", std::ios::binary) << BuildZip({{"out/made/y.txt", "y"}});
  // The extra folder level matters: an extractor that creates parent folders first would make
  // "made" behind the link and refuse the entry too late.
  EXPECT_EQ(Run("z := TZipFile.Create; z.Open('h.zip', zmRead); z.ExtractAll('.')"),
            "error: Invalid zip entry name: out/made/y.txt");
  EXPECT_FALSE(fs::exists(Root / "outside" / "made"));
}

// The end record counts entries in 16 bits: an archive of exactly 65,535 entries is an ordinary one (what TZipFile
// itself writes at its limit), only the zip64 locator before the end record makes it a zip64 archive.
TEST_F(ScriptLibraryClasses, ArchivesAtTheEntryLimit) {
  const auto put16 = [](std::string& d, uint32_t v) {
    d += static_cast<char>(v & 0xFF);
    d += static_cast<char>((v >> 8) & 0xFF);
  };
  const auto put32 = [&](std::string& d, uint32_t v) {
    put16(d, v & 0xFFFF);
    put16(d, v >> 16);
  };
  std::string out, dir;
  // Makes the entries f0 to f65534. They are empty and stored unpacked, so the method, checksum
  // and both sizes are zero, and an entry costs little more than its headers.
  for (uint32_t i = 0; i < 0xFFFF; ++i) {
    const std::string name = "f" + std::to_string(i);
    const uint32_t offset = static_cast<uint32_t>(out.size());
    put32(out, 0x04034b50);
    for (uint32_t v : {10u, 0u, 0u, 0u, 0u}) put16(out, v);
    for (uint32_t v : {0u, 0u, 0u}) put32(out, v);
    put16(out, static_cast<uint32_t>(name.size()));
    put16(out, 0);
    out += name;
    put32(dir, 0x02014b50);
    for (uint32_t v : {10u, 10u, 0u, 0u, 0u, 0u}) put16(dir, v);
    for (uint32_t v : {0u, 0u, 0u}) put32(dir, v);
    for (uint32_t v : {static_cast<uint32_t>(name.size()), 0u, 0u, 0u, 0u}) put16(dir, v);
    // External attributes, left at zero, and the offset of the local header.
    for (uint32_t v : {0u, offset}) put32(dir, v);
    dir += name;
  }
  const uint32_t dirAt = static_cast<uint32_t>(out.size());
  out += dir;
  // Kept apart from "out" so that the second archive can put the locator between the directory and
  // the end record.
  std::string end;
  put32(end, 0x06054b50);
  // Both counts are 0xFFFF, the largest value the field holds. Zip64 archives use the same value
  // as a marker, so the count alone cannot tell the two kinds apart.
  for (uint32_t v : {0u, 0u, 0xFFFFu, 0xFFFFu}) put16(end, v);
  put32(end, static_cast<uint32_t>(dir.size()));
  put32(end, dirAt);
  put16(end, 0);
  std::ofstream(Root / "allowed" / "m.zip", std::ios::binary) << out + end;
  // The expected text is the count 65535, the last name f65534 and the length 0 of its data, run
  // together.
  EXPECT_EQ(Run("z := TZipFile.Create; z.Open('m.zip', zmRead); result := IntToStr(z.FileCount) + z.FileName[65534] +"
                "IntToStr(Length(z.Read('f65534')))"),
            "65535f655340");
  // One more entry would make 65,536, which does not fit the 16-bit count, so Add must refuse it.
  EXPECT_EQ(Run("z := TZipFile.Create; z.Open('m.zip', zmReadWrite); z.Add('a.txt', 'one.more')"),
            "error: Too many zip entries");
  // The same archive behind a zip64 locator.
  std::string locator;
  put32(locator, 0x07064b50);
  // The disk of the zip64 end record, its offset as two 32-bit halves, and the number of disks.
  for (uint32_t v : {0u, 0u, 0u, 1u}) put32(locator, v);
  // Directory offset and size stay valid because the locator comes after the directory. No zip64
  // end record is written, so the refusal has to come from the locator itself.
  std::ofstream(Root / "allowed" / "m.zip", std::ios::binary) << out + locator + end;
  EXPECT_EQ(Run("z := TZipFile.Create; z.Open('m.zip', zmRead)"), "error: Zip64 archives are not supported: m.zip");
}

TEST_F(ScriptLibraryClasses, TheInternetClientNeedsTheNetworkAndHttp) {
  // The expected text is a denial and not a connection error, so the access check must come before
  // an attempt to connect.
  EXPECT_EQ(Run("c := THtInetClient.Create; result := c.Get('http://127.0.0.1:1/')"),
            "error: Network access denied: http://127.0.0.1:1/");
  EXPECT_EQ(Run("c := THtInetClient.Create; result := c.Post('http://127.0.0.1:1/', 'q')"),
            "error: Network access denied: http://127.0.0.1:1/");
  // Both flags are passed as true here and the addresses are still refused: none of them starts
  // with http, and two name a local file.
  for (const char* url : {"file:///etc/passwd", "ftp://example.com/", "/etc/passwd"})
    EXPECT_EQ(Run(std::string("c := THtInetClient.Create; result := c.GetBytes('") + url + "')", true, true),
              std::string("error: Network access denied: ") + url);
  // Checks just that setting the password ends in an error, whatever its wording.
  EXPECT_EQ(Run("c := THtInetClient.Create; c.Password := 'x'").rfind("error: ", 0), 0u);
}

}  // namespace
}  // namespace ht
