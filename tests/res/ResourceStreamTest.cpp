/*
 * Exercises resource access through pipe paths, in which a pak file on disk is followed by "|" and
 * the names of a member inside the archive's nested directory tables. Archives come from
 * PakWriter, or from RawPak when a test needs a damaged or unusual layout that the writer would
 * refuse to make. ReadResource returns a whole member at once, CResourceStream reads one bit by
 * bit with a position held inside the member, and PakReader lists members. A damaged archive is
 * expected to behave exactly like a missing member. Plain file paths, existence checks, path
 * joining and folder creation are tested here as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "res/PakReader.h"
#include "res/PakWriter.h"
#include "res/ResourceStream.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

using test::TempDir;
using test::WriteFile;

// Raw archive bytes, for layouts PakWriter refuses to make.
struct RawPak {
  // The archive image under construction; the tests write it to disk with WriteFile.
  std::string bytes;
  // Appends a 32-bit word, lowest byte first.
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
  }
  // Pads or cuts the name to exactly 32 bytes, so a 32-byte name has no terminating NUL, and then
  // appends the entry's two words.
  void Entry(const std::string& name, uint32_t a, uint32_t b) {
    std::string n = name;
    n.resize(32, '\0');
    bytes += n.substr(0, 32);
    U32(a);
    U32(b);
  }
};

// Uses EXPECT instead of ASSERT, because gtest's ASSERT cannot be used in a function that returns
// a value.
std::string MakeSampleArchive(const TempDir& dir) {
  PakWriter w;
  EXPECT_TRUE(w.AddMember("top.txt", std::string_view("TOP")));
  EXPECT_TRUE(w.AddMember("Title|layout.csv", std::string_view("a,b\n")));
  EXPECT_TRUE(w.AddMember("Title|Sub|deep.bin", std::string_view("0123456789")));
  EXPECT_TRUE(w.AddMember("Title|Sub", std::string_view("member named like a folder")));
  std::string path = dir / "Screen.pak";
  EXPECT_TRUE(w.WriteFile(path));
  return path;
}

// Turns a missing resource into "<missing>" so cases can compare strings, while an empty member
// still reads as "".
std::string ReadAll(const std::string& path) {
  auto bytes = ReadResource(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

TEST(ResourceStreamTest, OpensMembersByPipePath) {
  TempDir dir;
  std::string pak = MakeSampleArchive(dir);
  struct Case {
    std::string path;
    std::string expected;
  } cases[] = {
      {pak + "|top.txt", "TOP"},
      {pak + "|title|LAYOUT.CSV", "a,b\n"},  // ASCII case is ignored
      {pak + "|Title|Sub|deep.bin", "0123456789"},
      {pak + "|Title|Sub", "member named like a folder"},  // a folder and a member may share a name
      {pak + "|Title|", "<missing>"},                      // empty member name
      {pak + "|Title", "<missing>"},                       // a folder is not a member
      {pak + "|nothing.txt", "<missing>"},
      {pak + "|Title|Sub|deep.bin|x", "<missing>"},
      {dir / "Screen.PAK|top.txt", "<missing>"},  // not a pipe path: a file of that whole name
      {dir / "missing.pak|top.txt", "<missing>"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.path), c.expected) << c.path;
}

TEST(ResourceStreamTest, ReadSeekTellGetByteStayInsideTheMember) {
  TempDir dir;
  std::string pak = MakeSampleArchive(dir);
  CResourceStream s;
  char buf[32] = {};
  EXPECT_EQ(s.Read(buf, 4), -1);  // no file
  EXPECT_EQ(s.GetByte(), -1);
  ASSERT_TRUE(s.Open(pak + "|Title|Sub|deep.bin"));
  EXPECT_EQ(s.Size(), 10u);
  EXPECT_EQ(s.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_EQ(s.Tell(), 4u);
  EXPECT_EQ(s.GetByte(), '4');
  // A read past the end is cut at the member's end, never reaching the next member.
  EXPECT_EQ(s.Read(buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "56789");
  EXPECT_EQ(s.Read(buf, 1), 0);
  EXPECT_EQ(s.GetByte(), -1);
  EXPECT_EQ(s.Tell(), 10u);

  // Seek returns 0 on success; seeking 0 from the end puts the position at the size, 10.
  EXPECT_EQ(s.Seek(0, CResourceStream::kSeekEnd), 0);
  EXPECT_EQ(s.Tell(), 10u);
  EXPECT_EQ(s.Seek(3, CResourceStream::kSeekSet), 0);
  EXPECT_EQ(s.Seek(-1, CResourceStream::kSeekSet), 0);  // ignored
  EXPECT_EQ(s.Seek(11, CResourceStream::kSeekSet), 0);  // ignored
  EXPECT_EQ(s.Tell(), 3u);
  // 3 + 2 = 5, so the next byte is '5', which moves the position to 6.
  EXPECT_EQ(s.Seek(2, CResourceStream::kSeekCur), 0);
  EXPECT_EQ(s.GetByte(), '5');
  // 10 - 2 = 8.
  EXPECT_EQ(s.Seek(-2, CResourceStream::kSeekEnd), 0);
  EXPECT_EQ(s.GetByte(), '8');
  // An unknown origin returns -1 and leaves the position at 9, where the last GetByte left it.
  EXPECT_EQ(s.Seek(0, 7), -1);
  EXPECT_EQ(s.Tell(), 9u);

  // Two streams over one archive keep their own positions.
  CResourceStream t;
  ASSERT_TRUE(t.Open(pak + "|top.txt"));
  // The bytes of the two streams interleave without either disturbing the other's position.
  EXPECT_EQ(t.GetByte(), 'T');
  EXPECT_EQ(s.GetByte(), '9');
  EXPECT_EQ(t.GetByte(), 'O');
  EXPECT_TRUE(s.Close());
  // The stream is already closed, so the second Close finds nothing open.
  EXPECT_FALSE(s.Close());
}

// Mixes single bytes, reads of varied sizes, empty reads and one-byte seeks back over a 20000-byte
// member, so reads start and end at many different offsets.
TEST(ResourceStreamTest, MixedReadsAcrossTheBuffer) {
  TempDir dir;
  std::string data;
  // Adding i / 256 keeps the pattern from repeating every 256 bytes, so a read from the wrong
  // offset shows.
  for (int i = 0; i < 20000; ++i) data += static_cast<char>(i * 7 + i / 256);
  PakWriter w;
  // The 3-byte pad.bin comes first, so big.bin does not start at data offset 0.
  ASSERT_TRUE(w.AddMember("pad.bin", std::string_view("xyz")));
  ASSERT_TRUE(w.AddMember("big.bin", data));
  ASSERT_TRUE(w.WriteFile(dir / "b.pak"));
  CResourceStream s;
  ASSERT_TRUE(s.Open(dir / "b.pak|big.bin"));
  std::string got;
  const uint32_t sizes[] = {1, 4095, 3, 5000, 0, 9000};
  for (int round = 0; got.size() < data.size(); ++round) {
    int c = s.GetByte();
    // At the end GetByte returns -1, and that value is not appended.
    if (c >= 0) got += static_cast<char>(c);
    std::string chunk(sizes[round % 6], '\0');
    int n = s.Read(chunk.data(), static_cast<uint32_t>(chunk.size()));
    // Read returns the number of bytes actually copied, which is fewer near the end and 0 for an
    // empty request.
    got += chunk.substr(0, static_cast<size_t>(n));
    if (round % 3 == 0) {
      ASSERT_EQ(s.Seek(-1, CResourceStream::kSeekCur), 0);  // read the last byte again
      if (s.GetByte() != static_cast<unsigned char>(got.back())) FAIL() << "at " << got.size();
    }
  }
  EXPECT_EQ(got, data);
  EXPECT_EQ(s.GetByte(), -1);
}

TEST(ResourceStreamTest, PlainPathsAndExistenceTests) {
  TempDir dir;
  std::string pak = MakeSampleArchive(dir);
  WriteFile(dir / "Data/Plain.txt", "plain bytes");
  EXPECT_EQ(ReadAll(dir / "data/plain.TXT"), "plain bytes");  // case-free match of each component
  // Backslashes work as separators too.
  EXPECT_EQ(ReadAll(dir.path() + "\\Data\\Plain.txt"), "plain bytes");
  EXPECT_EQ(ReadAll(dir / "Data"), "<missing>");  // a folder is no file

  EXPECT_TRUE(ResourceFileExists(dir / "Data/Plain.txt"));
  EXPECT_FALSE(ResourceFileExists(dir / "Data"));
  EXPECT_TRUE(ResourceDirExists(dir / "Data"));
  EXPECT_FALSE(ResourceDirExists(dir / "Data/Plain.txt"));
  EXPECT_TRUE(ResourceFileExists(pak + "|Title|layout.csv"));
  // A member also counts as a folder for ResourceDirExists.
  EXPECT_TRUE(ResourceDirExists(pak + "|Title|layout.csv"));
  EXPECT_FALSE(ResourceDirExists(pak + "|Title"));  // only members are found
  EXPECT_FALSE(ResourceFileExists(pak + "|Title|missing"));
}

TEST(ResourceStreamTest, FindMarker) {
  TempDir dir;
  std::string data = "RIFF....WAVEfmt xxdata";
  // A marker straddling the 64 KiB search block, far into the member.
  std::string big(65534, 'z');
  big += "LIST";
  big += "tail";
  PakWriter w;
  ASSERT_TRUE(w.AddMember("a.wav", data));
  ASSERT_TRUE(w.AddMember("big.bin", big));
  ASSERT_TRUE(w.WriteFile(dir / "s.pak"));

  CResourceStream s;
  ASSERT_TRUE(s.Open(dir / "s.pak|a.wav"));
  EXPECT_TRUE(s.FindMarker("fmt "));
  // "fmt " occupies bytes 12 to 15, so after a hit the position is just past the marker, at 16.
  EXPECT_EQ(s.Tell(), 16u);
  EXPECT_FALSE(s.FindMarker("WAVE"));  // behind the position
  EXPECT_EQ(s.Tell(), 16u);
  EXPECT_TRUE(s.FindMarker("data"));
  // "data" ends at byte 22, the end of the member.
  EXPECT_EQ(s.Tell(), 22u);
  ASSERT_TRUE(s.Open(dir / "s.pak|big.bin"));
  EXPECT_TRUE(s.FindMarker("LIST"));
  // 65534 + 4 = 65538, again just past the marker.
  EXPECT_EQ(s.Tell(), 65538u);
  // A miss leaves the position unchanged.
  EXPECT_FALSE(s.FindMarker("nope"));
  EXPECT_EQ(s.Tell(), 65538u);
}

TEST(ResourceStreamTest, DamagedArchivesFailLikeMissingMembers) {
  TempDir dir;
  auto archive = [&](const std::string& name, const RawPak& raw) {
    WriteFile(dir / name, raw.bytes);
    return dir / name;
  };
  // Two members whose names differ only in case: the first in table order wins.
  RawPak twins;
  twins.bytes = "PACK";
  // The data base: 16 header bytes plus two 40-byte entries make 96, where "AB" starts; member
  // offsets 0 and 1 count from there.
  twins.U32(8 + 8 + 80);
  twins.U32(0);
  twins.U32(2);
  twins.Entry("Same.txt", 0, 1);
  twins.Entry("same.TXT", 1, 1);
  twins.bytes += "AB";
  EXPECT_EQ(ReadAll(archive("twins.pak", twins) + "|SAME.txt"), "A");

  // A name filling all 32 bytes without a NUL.
  RawPak longName;
  longName.bytes = "PACK";
  longName.U32(8 + 8 + 40);
  longName.U32(0);
  longName.U32(1);
  longName.Entry(std::string(32, 'n'), 0, 2);
  longName.bytes += "OK";
  // The lookup is in upper case, so all 32 bytes are compared without regard to case and with no
  // NUL to stop at.
  EXPECT_EQ(ReadAll(archive("long.pak", longName) + "|" + std::string(32, 'N')), "OK");

  RawPak badMagic = twins;
  badMagic.bytes[0] = 'X';
  RawPak hugeCount;
  // Only the huge count is present; no table bytes follow it.
  hugeCount.bytes = "PACK";
  hugeCount.U32(0);
  hugeCount.U32(0x10000000);
  RawPak pastEnd;  // the second member's data runs past the end
  pastEnd.bytes = "PACK";
  pastEnd.U32(8 + 8 + 80);
  pastEnd.U32(0);
  pastEnd.U32(2);
  pastEnd.Entry("a", 0, 1);
  pastEnd.Entry("b", 1, 2);
  pastEnd.bytes += "AB";
  RawPak offsetWrap;  // data base + offset overflows 32 bits
  offsetWrap.bytes = "PACK";
  // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits.
  offsetWrap.U32(0xFFFFFFF0u);
  offsetWrap.U32(0);
  offsetWrap.U32(1);
  offsetWrap.Entry("x", 0x20, 1);
  RawPak truncated = twins;
  // Cut to 30 bytes, inside the first entry's name.
  truncated.bytes.resize(30);
  RawPak dirPastEnd;  // a subdirectory whose table lies beyond the file
  dirPastEnd.bytes = "PACK";
  dirPastEnd.U32(0);
  dirPastEnd.U32(1);
  dirPastEnd.Entry("d", 0x7FFFFFF0u, 0);
  dirPastEnd.U32(0);
  struct Case {
    const char* name;
    const RawPak* raw;
    const char* member;
  } cases[] = {
      {"magic", &badMagic, "|Same.txt"},
      {"count", &hugeCount, "|x"},
      {"pastend", &pastEnd, "|b"},
      {"wrap", &offsetWrap, "|x"},
      {"truncated", &truncated, "|Same.txt"},
      {"dir", &dirPastEnd, "|d|x"},
      {"empty", nullptr, "|x"},
  };
  // A zero-byte archive, written for the case that has no RawPak.
  RawPak empty;
  for (const auto& c : cases) {
    std::string path = archive(std::string(c.name) + ".pak", c.raw ? *c.raw : empty);
    EXPECT_EQ(ReadAll(path + c.member), "<missing>") << c.name;
    CResourceStream s;
    // Open fails as well and leaves the stream closed.
    EXPECT_FALSE(s.Open(path + c.member)) << c.name;
    EXPECT_FALSE(s.IsOpen());
  }
  // pastEnd's first member is still fine.
  EXPECT_EQ(ReadAll(dir / "pastend.pak|a"), "A");
}

TEST(ResourceStreamTest, ListWalksEveryMemberAndSurvivesLoops) {
  TempDir dir;
  std::string pak = MakeSampleArchive(dir);
  PakReader reader;
  ASSERT_TRUE(reader.Open(pak));
  std::string listing;
  EXPECT_TRUE(
      reader.List([&](const std::string& p, uint32_t size) { listing += p + "=" + std::to_string(size) + ";"; }));
  // The subfolder's members are listed before the files at each level. 26 is the length of "member
  // named like a folder".
  EXPECT_EQ(listing, "Title|Sub|deep.bin=10;Title|layout.csv=4;Title|Sub=26;top.txt=3;");

  // A subdirectory whose table is the root's own.
  RawPak loop;
  loop.bytes = "PACK";
  loop.U32(0);
  loop.U32(1);
  loop.Entry("again", 8, 0);
  loop.U32(0);
  WriteFile(dir / "loop.pak", loop.bytes);
  ASSERT_TRUE(reader.Open(dir / "loop.pak"));
  int count = 0;
  EXPECT_TRUE(reader.List([&](const std::string&, uint32_t) { ++count; }));
  // List still returns true and reports no members, so it does not follow the loop forever.
  EXPECT_EQ(count, 0);
  // The lookup follows the loop only as far as the path goes.
  EXPECT_EQ(ReadAll(dir / "loop.pak|again|again|again|x"), "<missing>");
}

// A name may be at most 31 bytes, one less than the 32-byte field. The writer also refuses a name
// that differs from an earlier one only in ASCII case, and an empty final name.
TEST(ResourceStreamTest, WriterRefusesNamesTheReaderCannotFind) {
  PakWriter w;
  std::string error;
  EXPECT_FALSE(w.AddMember(std::string(32, 'a'), std::string_view("x"), &error));
  EXPECT_NE(error.find("31 bytes"), std::string::npos);
  EXPECT_TRUE(w.AddMember(std::string(31, 'a'), std::string_view("x"), &error));
  EXPECT_TRUE(w.AddMember("Dir|File.txt", std::string_view("x")));
  // This name differs from "Dir|File.txt" only in case, which the case-free reader could not tell
  // apart.
  EXPECT_FALSE(w.AddMember("dir|file.TXT", std::string_view("x"), &error));
  // The final member name is empty.
  EXPECT_FALSE(w.AddMember("Dir|", std::string_view("x"), &error));
}

TEST(ResourceStreamTest, ShiftJisNamesKeepTheirSecondBytes) {
  TempDir dir;
  // 0x95 0x5C is one character whose second byte is '\'; 0x81 0x7C one whose
  // second byte is '|'.
  const std::string hyo = "\x95\x5C";
  const std::string minus = "\x81\x7C";
  PakWriter w;
  // The '|' byte inside the first character must not split the path, and the 0x5C byte inside the
  // second must not act as a separator.
  ASSERT_TRUE(w.AddMember("a" + minus + "b|" + hyo + ".csv", std::string_view("sjis")));
  ASSERT_TRUE(w.WriteFile(dir / "j.pak"));
  EXPECT_EQ(ReadAll(dir / "j.pak|a" + minus + "b|" + hyo + ".csv"), "sjis");

  std::string path = dir / "j.pak|a" + minus + "b";
  // AppendPathComponent turns backslashes into pipes, but it must leave the 0x5C inside the
  // two-byte character alone.
  AppendPathComponent(path, hyo + ".csv");
  EXPECT_EQ(ReadAll(path), "sjis");
}

// Backslashes in the component become pipes after a non-empty path, and a separator at the joint
// is never doubled. An empty path takes the component unchanged, backslash included.
TEST(ResourceStreamTest, AppendPathComponent) {
  struct Case {
    std::string path, component, expected;
  } cases[] = {
      {"", "a\\b", "a\\b"},
      {".\\Screen.pak", "Title", ".\\Screen.pak|Title"},
      {".\\Screen.pak|", "Title", ".\\Screen.pak|Title"},
      {".\\Screen.pak|Title", "sub\\name.png", ".\\Screen.pak|Title|sub|name.png"},
      {".\\Screen.pak|Title", "\\name.png", ".\\Screen.pak|Title|name.png"},
      {".\\Screen.pak|Title|", "|name.png", ".\\Screen.pak|Title|name.png"},
  };
  for (const auto& c : cases) {
    std::string path = c.path;
    AppendPathComponent(path, c.component);
    EXPECT_EQ(path, c.expected) << c.path << " + " << c.component;
  }
}

// MakeDirectories returns true only when it creates at least one folder. A trailing separator is
// accepted, and a file in the way makes it fail.
TEST(ResourceStreamTest, MakeDirectories) {
  TempDir dir;
  EXPECT_TRUE(MakeDirectories(dir.path() + "\\Corvasse\\Velmora\\"));
  EXPECT_TRUE(ResourceDirExists(dir / "Corvasse/Velmora"));
  EXPECT_FALSE(MakeDirectories(dir.path() + "\\Corvasse\\Velmora"));  // all there already
  EXPECT_TRUE(MakeDirectories(dir / "Corvasse/Velmora/Save"));
  WriteFile(dir / "file", "x");
  EXPECT_FALSE(MakeDirectories(dir / "file/sub"));
  EXPECT_FALSE(ResourceDirExists(dir / "file/sub"));
}

}  // namespace
}  // namespace velmora
