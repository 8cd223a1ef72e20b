/*
 * Checks the scenario image byte format and the ways it is loaded. SerializeScenarioImage and
 * ParseScenarioImage must round-trip variables, labels with their message starts, and code. The
 * file loader, including its chunked path for files of a megabyte or more, must agree with parsing
 * byte for byte. In the hand-built buffers every integer is a little-endian int32: variable names,
 * then each label as offset, start count, name length, name, the count again and the starts, then
 * the code length. Only the code after the header is XORed with the keystream seeded by
 * kScenarioKeySeed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/MersenneTwister.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioImageFile.h"
#include "scenario/ScenarioKeystream.h"
#include "scenario/ScenarioTestUtil.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

using test::ImageBuilder;

// Builds the shared image: two variables and labels "a@a" and "a@next" from the builder, then
// three labels added straight into the finished image, for five in all.
std::unique_ptr<CScenarioCompile> SampleImage() {
  ImageBuilder b;
  b.Variable("x").Variable("G_flag");
  b.Label("a@a").Record(kRecordTextRun, "hello").Page().Record(kRecordClear);
  b.Label("a@next").Command(160);
  auto image = b.Build();
  // A label without message starts, and two names differing only in case
  // whose byte sums fall into different chains.
  ImageBuilder::AddLabel(*image, "a@empty", 0);
  for (const char* name : {"a@Case", "a@case"}) ImageBuilder::AddLabel(*image, name, 7);
  return image;
}

// Serializes and parses the sample image, then compares every section; every loaded label must
// have a readCount of 0.
TEST(ScenarioImageFile, RoundTripKeepsEverySection) {
  auto image = SampleImage();
  std::vector<uint8_t> bytes = SerializeScenarioImage(*image);
  CScenarioCompile loaded;
  std::string error;
  ASSERT_TRUE(ParseScenarioImage(loaded, bytes.data(), bytes.size(), &error)) << error;
  EXPECT_EQ(loaded.variableNames, (std::vector<std::string>{"x", "G_flag"}));
  EXPECT_EQ(loaded.codeLength, image->codeLength);
  EXPECT_EQ(std::vector<uint8_t>(loaded.code.begin(), loaded.code.begin() + loaded.codeLength),
            std::vector<uint8_t>(image->code.begin(), image->code.begin() + image->codeLength));
  // Five labels: a@a, a@next, a@empty, a@Case and a@case; the case pair must stay two entries, and
  // lookup must tell them apart.
  EXPECT_EQ(loaded.labels.Count(), 5u);
  // Walks the source labels, so each one must be found by its key in the loaded image with the
  // same name, offset and message starts.
  image->labels.ForEach([&](std::string_view key, const ScenarioLabel* label) {
    const ScenarioLabel* other = loaded.FindLabel(key);
    ASSERT_NE(other, nullptr) << key;
    EXPECT_EQ(other->name, label->name);
    EXPECT_EQ(other->offset, label->offset);
    EXPECT_TRUE(std::ranges::equal(loaded.MessageStarts(*other), image->MessageStarts(*label)));
    EXPECT_EQ(other->readCount, 0);
  });
  EXPECT_TRUE(loaded.MessageStarts(*loaded.FindLabel("a@empty")).empty());
  EXPECT_EQ(loaded.FindLabel("a@Case")->name, "a@Case");
  EXPECT_EQ(loaded.FindLabel("a@case")->name, "a@case");
}

// With one variable "v" and one text record, the header stays plain and only the code bytes are
// ciphered.
TEST(ScenarioImageFile, CodeIsXoredWithTheKeystreamAndNothingElseIs) {
  ImageBuilder b;
  b.Variable("v").Record(kRecordText, "abc");
  auto image = b.Build();
  std::vector<uint8_t> bytes = SerializeScenarioImage(*image);
  // 4 (count) + 4 + 1 ("v") + 4 (no labels) + 4 (code length) = 17 header bytes.
  ASSERT_EQ(bytes.size(), 17u + static_cast<size_t>(image->codeLength));
  // Byte 8 is the name's first byte, after the 4-byte count and the 4-byte length.
  EXPECT_EQ(bytes[8], 'v');
  // A fresh generator from the same seed gives the keystream again; each code byte is XORed with
  // the low byte of one Next() call, in order.
  CMersenneTwister mt(kScenarioKeySeed);
  for (int32_t i = 0; i < image->codeLength; ++i)
    ASSERT_EQ(bytes[17 + i], image->code[i] ^ static_cast<uint8_t>(mt.Next())) << i;
}

TEST(ScenarioImageFile, DuplicateLabelKeepsTheFirstEntryWhole) {
  // Two entries named "f@l": the second, with other offset and starts, is dropped.
  auto put = [](std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  };
  std::vector<uint8_t> bytes;
  // No variables, then two label entries.
  put(bytes, 0);
  put(bytes, 2);
  // Each entry holds the offset, one start, name length 3, "f@l", the start count again and one
  // start at offset + 1; the first entry gives offset 10 and start 11, and those must win.
  for (int32_t offset : {10, 20}) {
    put(bytes, offset);
    put(bytes, 1);
    put(bytes, 3);
    bytes.insert(bytes.end(), {'f', '@', 'l'});
    put(bytes, 1);
    put(bytes, offset + 1);
  }
  // Code length 0, so the image has no code at all.
  put(bytes, 0);
  CScenarioCompile image;
  ASSERT_TRUE(ParseScenarioImage(image, bytes.data(), bytes.size()));
  ASSERT_EQ(image.labels.Count(), 1u);
  EXPECT_EQ(image.FindLabel("f@l")->offset, 10);
  EXPECT_TRUE(std::ranges::equal(image.MessageStarts(*image.FindLabel("f@l")), std::vector<int32_t>{11}));
  EXPECT_EQ(image.codeLength, 0);
}

// Every prefix of a valid serialization, from zero bytes up to one byte short, must fail with a
// message and leave the image fully emptied.
TEST(ScenarioImageFile, EveryTruncationIsRejectedAndLeavesTheImageEmpty) {
  std::vector<uint8_t> bytes = SerializeScenarioImage(*SampleImage());
  for (size_t size = 0; size < bytes.size(); ++size) {
    CScenarioCompile image;
    // A stale value shows whether a failed parse resets a field it never reached.
    image.codeLength = 99;  // must be emptied
    std::string error;
    EXPECT_FALSE(ParseScenarioImage(image, bytes.data(), size, &error)) << size;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(image.codeLength, 0);
    EXPECT_EQ(image.labels.Count(), 0u);
    EXPECT_TRUE(image.variableNames.empty());
  }
}

TEST(ScenarioImageFile, MalformedFieldsAreRejected) {
  auto put = [](std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  };
  // Builds a buffer with no variables and one label at offset 0. The name is nameLength bytes of
  // 'n', starts is the first count, and m is the second count followed by m zero starts. A
  // negative size writes no bytes, so the count field alone is what gets checked.
  auto label = [&](int32_t nameLength, int32_t starts, int32_t m) {
    std::vector<uint8_t> out;
    put(out, 0);
    put(out, 1);
    put(out, 0);
    put(out, starts);
    put(out, nameLength);
    out.insert(out.end(), static_cast<size_t>(std::max(nameLength, 0)), 'n');
    put(out, m);
    for (int32_t i = 0; i < std::max(m, 0); ++i) put(out, 0);
    put(out, 0);
    return out;
  };
  // Count -1 with no bytes after it.
  std::vector<uint8_t> hugeNameCount;
  put(hugeNameCount, -1);
  // One variable whose length is -4.
  std::vector<uint8_t> negativeVariable;
  put(negativeVariable, 1);
  put(negativeVariable, -4);
  // One 64-byte name, then no labels and no code.
  std::vector<uint8_t> longVariable;
  put(longVariable, 1);
  put(longVariable, 64);
  longVariable.insert(longVariable.end(), 64, 'v');
  put(longVariable, 0);
  put(longVariable, 0);
  // An empty header with code length -1.
  std::vector<uint8_t> negativeCode;
  put(negativeCode, 0);
  put(negativeCode, 0);
  put(negativeCode, -1);
  // 0x7FFFFFFF labels and no bytes left to hold them.
  std::vector<uint8_t> hugeLabelCount;
  put(hugeLabelCount, 0);
  put(hugeLabelCount, 0x7FFFFFFF);
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"variable count past the end", hugeNameCount},    {"negative variable length", negativeVariable},
      {"variable name over 63 bytes", longVariable},     {"negative code length", negativeCode},
      {"label count past the end", hugeLabelCount},      {"label name over 63 bytes", label(64, 0, 0)},
      {"negative label name length", label(-1, 0, 0)},   {"negative message-start count", label(3, -1, -1)},
      {"message-start counts disagree", label(3, 2, 1)},
  };
  for (const auto& [what, bytes] : cases) {
    CScenarioCompile image;
    EXPECT_FALSE(ParseScenarioImage(image, bytes.data(), bytes.size())) << what;
  }
  // The same entry with a 63-byte name is fine.
  auto ok = label(63, 0, 0);
  CScenarioCompile image;
  // Succeeding here shows that 63 bytes is the longest name accepted.
  EXPECT_TRUE(ParseScenarioImage(image, ok.data(), ok.size()));
}

// Writes the sample with WriteScenarioImage and reads it back. A missing file must then fail and
// empty the loaded image. A file one byte short must fail with "damaged" on stderr.
TEST(ScenarioImageFile, LoaderReadsTheFileAndReportsDamage) {
  test::TempDir dir;
  auto image = SampleImage();
  ASSERT_TRUE(WriteScenarioImage(*image, dir / "Scenario.dat"));
  CScenarioCompile loaded;
  EXPECT_TRUE(LoadScenarioImageFile(loaded, dir / "Scenario.dat"));
  EXPECT_EQ(loaded.codeLength, image->codeLength);
  // At this point loaded still holds the earlier image, so the codeLength check after it shows
  // that the failed load cleared it.
  EXPECT_FALSE(LoadScenarioImageFile(loaded, dir / "missing.dat"));
  EXPECT_EQ(loaded.codeLength, 0);
  std::string bytes = test::ReadFile(dir / "Scenario.dat");
  test::WriteFile(dir / "cut.dat", bytes.substr(0, bytes.size() - 1));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadScenarioImageFile(loaded, dir / "cut.dat"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
}

// Files of a megabyte and more are read in chunks and deciphered as they
// come; they must load exactly as their bytes parse, and damage found on the
// way must be reported as for small files.
TEST(ScenarioImageFile, LargeFilesLoadAsTheirBytesParse) {
  // Overwrites an int32 in place at byte offset at, little-endian.
  auto put = [](std::vector<uint8_t>& out, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
      out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  };
  // Long code (not a whole number of 624-byte blocks) behind a short header.
  auto longCode = [](const std::string& labelName) {
    ImageBuilder b;
    // 1300000 text bytes plus a 17-byte record carry the file past 1 MiB.
    b.Variable("x").Label(labelName).Record(kRecordTextRun, std::string(1300000, 't')).Page();
    b.Record(kRecordText, std::string(17, 'u'));
    return SerializeScenarioImage(*b.Build());
  };
  // A header longer than the first chunk (one label with 300000 message
  // starts) and `codeBytes` bytes of code.
  auto longHeader = [](size_t codeBytes) {
    ImageBuilder b;
    // A text record takes 8 bytes beyond its data (ReadRecord returns 11 for "abc"), so codeBytes
    // - 8 characters give exactly codeBytes of code; longHeader(8) holds an empty text.
    b.Record(kRecordText, std::string(codeBytes - 8, 'c'));
    auto image = b.Build();
    // 300000 starts at 4 bytes each make a header of about 1.2 MB; the values i % 97 vary, so a
    // misplaced start would show.
    std::vector<int32_t> starts(300000);
    for (int32_t i = 0; i < 300000; ++i) starts[size_t(i)] = i % 97;
    ImageBuilder::AddLabel(*image, "a@many", 0, starts);
    return SerializeScenarioImage(*image);
  };
  ImageBuilder many;
  // At least three keystream segments and at least 1 MiB, plus 12345 so the code does not end on a
  // segment boundary.
  const size_t manyBytes = std::max<size_t>(3 * kScenarioKeySegmentBytes, 1u << 20) + 12345;
  many.Label("a@l").Record(kRecordTextRun, std::string(manyBytes, 's')).Page();
  std::vector<uint8_t> severalSegments = SerializeScenarioImage(*many.Build());
  std::vector<uint8_t> trailing = longCode("a@l");
  // 1000 extra bytes after the code must not stop the load.
  trailing.insert(trailing.end(), 1000, 0xEE);
  std::vector<uint8_t> cut = longCode("a@l");
  cut.pop_back();
  std::vector<uint8_t> negativeVariable = longCode("a@l");
  // Offset 4 is the first variable's length field, right after the count.
  put(negativeVariable, 4, -1);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool loads;
  };
  const Case cases[] = {
      {"long code", longCode("a@l"), true},
      {"code over several keystream segments", severalSegments, true},
      {"header past the first chunk", longHeader(100000), true},
      {"long header, little code", longHeader(8), true},
      {"bytes after the code", trailing, true},
      {"code cut short", cut, false},
      {"label name over 63 bytes", longCode("a@" + std::string(62, 'n')), false},
      {"negative variable length", negativeVariable, false},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    // Each case must reach the megabyte size that takes the chunked path.
    ASSERT_GE(c.bytes.size(), 1u << 20) << c.what;
    test::WriteFile(dir / "Scenario.dat", std::string(c.bytes.begin(), c.bytes.end()));
    CScenarioCompile parsed, loaded;
    // The in-memory parse is the reference. The file loader must succeed exactly when it does, end
    // with the same sections, and print "damaged" only on failure.
    ASSERT_EQ(ParseScenarioImage(parsed, c.bytes.data(), c.bytes.size()), c.loads) << c.what;
    loaded.codeLength = 99;  // must be replaced or emptied
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadScenarioImageFile(loaded, dir / "Scenario.dat"), c.loads) << c.what;
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.find("damaged") != std::string::npos, !c.loads) << c.what << ": " << messages;
    EXPECT_EQ(loaded.codeLength, parsed.codeLength) << c.what;
    EXPECT_TRUE(std::equal(loaded.code.begin(), loaded.code.begin() + loaded.codeLength, parsed.code.begin(),
                           parsed.code.begin() + parsed.codeLength))
        << c.what;
    EXPECT_EQ(loaded.variableNames, parsed.variableNames) << c.what;
    EXPECT_EQ(loaded.labels.Count(), parsed.labels.Count()) << c.what;
    parsed.labels.ForEach([&](std::string_view key, const ScenarioLabel* label) {
      const ScenarioLabel* other = loaded.FindLabel(key);
      ASSERT_NE(other, nullptr) << c.what << ": " << key;
      EXPECT_EQ(other->offset, label->offset) << c.what;
      EXPECT_TRUE(std::ranges::equal(loaded.MessageStarts(*other), parsed.MessageStarts(*label))) << c.what;
    });
  }
}

// The keystream from each fixed place (and past the last one) is the
// keystream from the start, that far on.
TEST(ScenarioImageFile, KeystreamFromAFixedPlaceIsTheKeystreamThatFarOn) {
  // Places 0, 1, 2, 5 and kScenarioKeyPlaces are each compared with the sequential stream.
  const size_t segments[] = {0, 1, 2, 5, kScenarioKeyPlaces};
  CMersenneTwister sequential(kScenarioKeySeed);
  size_t at = 0;
  std::vector<uint8_t> skip(kScenarioKeySegmentBytes);
  for (size_t segment : segments) {
    // Moves the sequential generator forward one segment at a time up to byte segment *
    // kScenarioKeySegmentBytes; what it writes into skip is thrown away.
    for (; at < segment * kScenarioKeySegmentBytes; at += skip.size())
      sequential.XorLowBytes(skip.data(), skip.data(), skip.size());
    // Both buffers start as zeros, so XORing them yields the raw keystream bytes.
    std::vector<uint8_t> expected(3000), fromPlace(3000);
    // Works on a copy, so the sequential generator keeps its place for the next, later segment.
    CMersenneTwister copy = sequential;
    copy.XorLowBytes(expected.data(), expected.data(), expected.size());
    CMersenneTwister placed = ScenarioKeystreamAt(segment);
    placed.XorLowBytes(fromPlace.data(), fromPlace.data(), fromPlace.size());
    EXPECT_EQ(fromPlace, expected) << "segment " << segment;
  }
  // Beyond the last place: the last place's generator.
  std::vector<uint8_t> last(100), beyond(100);
  CMersenneTwister a = ScenarioKeystreamAt(kScenarioKeyPlaces), b = ScenarioKeystreamAt(kScenarioKeyPlaces + 3);
  a.XorLowBytes(last.data(), last.data(), last.size());
  b.XorLowBytes(beyond.data(), beyond.data(), beyond.size());
  EXPECT_EQ(beyond, last);
}

// Code that comes in small steps, with pauses in which the worker runs out
// of bytes and makes keystream ahead: every byte is deciphered exactly once,
// with its own keystream byte. The worker starts before the code has a
// place.
TEST(ScenarioImageFile, CodeIsDecipheredRightWhileItTricklesIn) {
  // Two whole segments and part of a third, so deciphering crosses segment boundaries.
  const size_t size = 2 * kScenarioKeySegmentBytes + 54321;
  std::vector<uint8_t> plain(size), code(size);
  // Plain bytes are the low byte of i * 7 + 3, ciphered into code with the keystream from the
  // start; deciphering code in place must give plain back.
  for (size_t i = 0; i < size; ++i) plain[i] = static_cast<uint8_t>(i * 7 + 3);
  CMersenneTwister keystream(kScenarioKeySeed);
  keystream.XorLowBytes(plain.data(), code.data(), size);

  ScenarioCodeDecipher decipher;
  // The worker enters RunFront before Begin gives it the buffer, so it must wait for it.
  std::thread worker([&] { decipher.RunFront(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  decipher.Begin(code.data(), size);
  for (size_t have = 0; have < size;) {
    // Each step adds 30000 plus 0 to 4 times 7001: from 0 to 30000, then 30000 / 30000 = 1 adds
    // 37001 to reach 67001, then 67001 / 30000 = 2 adds 44002 to reach 111003; min stops the last
    // step at size.
    have = std::min(size, have + 30000 + (have / 30000) % 5 * 7001);
    decipher.Arrived(have);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // After the last byte has arrived, the main thread runs RunBack and then waits for the worker;
  // only the final bytes are checked.
  decipher.RunBack();
  worker.join();
  EXPECT_TRUE(code == plain);

  // Given up before the code had a place: the worker returns.
  ScenarioCodeDecipher abandoned;
  std::thread waiting([&] { abandoned.RunFront(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Abandon must release a worker that never got a buffer, or join would never return.
  abandoned.Abandon();
  waiting.join();
}

// Message starts given to labels in turns stay with their labels; a name
// that is taken adds nothing; a cleared image takes labels again.
TEST(ScenarioImageFile, LabelsKeepTheirMessageStarts) {
  CScenarioCompile image;
  ScenarioLabel* a = image.AddLabel("f@a", 0);
  ScenarioLabel* b = image.AddLabel("f@b", 50);
  ASSERT_TRUE(a && b);
  // A taken name returns null and leaves the first label's offset at 0.
  EXPECT_EQ(image.AddLabel("f@a", 9), nullptr);
  // Starts are added in turns a, b, a; each label must get back only its own, in the order added.
  for (int32_t i = 1; i <= 3; ++i) {
    image.AddMessageStart(*a, i);
    image.AddMessageStart(*b, 50 + i);
    image.AddMessageStart(*a, 10 + i);
  }
  EXPECT_TRUE(std::ranges::equal(image.MessageStarts(*a), std::vector<int32_t>{1, 11, 2, 12, 3, 13}));
  EXPECT_TRUE(std::ranges::equal(image.MessageStarts(*b), std::vector<int32_t>{51, 52, 53}));
  EXPECT_EQ(image.labels.Count(), 2u);
  EXPECT_EQ(image.FindLabel("f@a")->offset, 0);
  // ClearImage drops the labels, so the name can be added again and carries no old starts.
  image.ClearImage();
  EXPECT_EQ(image.FindLabel("f@a"), nullptr);
  ScenarioLabel* again = image.AddLabel("f@a", 4);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(image.MessageStarts(*again).empty());
}

TEST(ScenarioImageFile, ReadRecordRefusesRecordsPastTheCode) {
  ImageBuilder b;
  b.Record(kRecordText, "abc");
  auto image = b.Build();
  ScenarioRecord record;
  // 11 bytes: the 8-byte record head plus "abc".
  EXPECT_EQ(image->ReadRecord(0, record), 11);
  EXPECT_EQ(record.data, "abc");
  image->codeLength = 10;  // the data now runs past the end
  EXPECT_EQ(image->ReadRecord(0, record), 0);
  // Offsets -1 and 4 (inside the record) are refused too.
  EXPECT_EQ(image->ReadRecord(-1, record), 0);
  EXPECT_EQ(image->ReadRecord(4, record), 0);
  image->code[4] = 0xFF;  // negative length
  image->codeLength = 11;
  // The full length is back, so this refusal comes from the changed length byte alone.
  EXPECT_EQ(image->ReadRecord(0, record), 0);
}

}  // namespace
}  // namespace velmora
