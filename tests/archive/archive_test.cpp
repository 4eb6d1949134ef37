/*
 * Tests the archive reader end to end. Each fixture test builds an archive with OVB_Build in a
 * temporary folder and selects it with OV_SetArchive. It then checks the global directory list,
 * the stream OV_ArchiveFile and the status from OV_OpenArchiveAware. The generator tests pin the
 * values OV_ArchiveRandom and OV_ArchiveStep give for fixed seeds. The rest cover case-insensitive
 * lookup, duplicate names, empty and truncated entries, going back to plain files, passwords,
 * reasons for failed opens, exits on missing files, and headers whose lengths and sizes lie
 * outside the format, random bytes included.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/tools/ovb_writer.h"
#include "shell/ov_archive.h"
#include "support/test_util.h"

namespace {

using testutil::TempDir;

// Turns a string's characters into entry bytes one for one, so tests can write readable contents.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Reads the whole entry (or plain file) through the archive-aware open.
std::string ReadThrough(const char* name, OV_OpenStatus* status = nullptr) {
  // -1 stays in `size` if the open never reports one; it is only read after a successful open.
  int64_t size = -1;
  const OV_OpenStatus st = OV_OpenArchiveAware(name, &size);
  if (status) *status = st;
  // The marker cannot be mistaken for an empty entry, which returns "".
  if (st != OV_OPEN_OK) return "<failed>";
  std::string data(static_cast<size_t>(size), '\0');
  // A zero-size entry skips fread. The string is cut to the bytes actually read, so a short read
  // shows up as a shorter result.
  const size_t got = size ? std::fread(data.data(), 1, data.size(), OV_ArchiveFile) : 0;
  OV_CloseArchiveFile();
  data.resize(got);
  return data;
}

// The directory starts with a head node that is not an entry, so the walk begins at its `next`.
// Without a selected archive the list is empty.
std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  for (const OV_ArchiveEntry* e = OV_ArchiveDirectory ? OV_ArchiveDirectory->next : nullptr; e; e = e->next)
    names.push_back(e->name);
  return names;
}

// Gives each test its own temporary folder. Write stores the bytes under `name` there and returns
// the full path for OV_SetArchive.
struct ArchiveFixture : ::testing::Test {
  TempDir dir;
  std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "test.ovb") {
    testutil::WriteFile(dir.file(name), bytes);
    return dir.file(name);
  }
};

}  // namespace

// The generator's constants are part of every archive ever written: these values pin them.
TEST(ArchiveGenerator, PinnedOffsets) {
  // A seed and the values expected from successive OV_ArchiveRandom calls after setting
  // OV_ArchiveState to it.
  struct Case {
    int32_t seed;
    std::vector<int32_t> offsets;
  };
  const Case cases[] = {
      {0, {10, 11, 12, -14, -2, 10, 13, 0}},
      {12345, {-9, 6, 10, 7, 9, -14, 5, 15}},
      {-7, {12, 14, 5, 6, 11, 1, 0, 4}},
  };
  // Each case resets the global state first, so a case does not depend on the one before it.
  for (const Case& c : cases) {
    OV_ArchiveState = c.seed;
    std::vector<int32_t> got;
    for (size_t i = 0; i < c.offsets.size(); ++i) got.push_back(OV_ArchiveRandom());
    EXPECT_EQ(got, c.offsets) << "seed " << c.seed;
  }
}

// The seeds include both ends of the int32 range, and 5000 steps each check that every offset lies
// strictly between -OV_ARCHIVE_SCALE and OV_ARCHIVE_SCALE.
TEST(ArchiveGenerator, OffsetsStayInsideScale) {
  for (int32_t seed : {0, 1, -1, 2147483647, -2147483647 - 1, 99991}) {
    int32_t state = seed;
    for (int i = 0; i < 5000; ++i) {
      // OV_ArchiveStep advances the local `state` in place, so the loop follows one sequence per
      // seed.
      const int32_t o = OV_ArchiveStep(state);
      ASSERT_GT(o, -OV_ARCHIVE_SCALE);
      ASSERT_LT(o, OV_ARCHIVE_SCALE);
    }
  }
}

TEST_F(ArchiveFixture, RoundTripWithLowerCaseLiteralNames) {
  const std::string path = Write(OVB_Build(4711, {{"GUIFONT.JFN", Bytes("font bytes")},
                                                   {"ovbw.pcx", Bytes("logo")},
                                                   {"MCURS1.BLK", Bytes(std::string(300, 'x'))}}));
  OV_SetArchive(path.c_str());
  // Names are listed upper-cased whatever case they were stored in; lookups below use any case.
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"GUIFONT.JFN", "OVBW.PCX", "MCURS1.BLK"}));
  EXPECT_EQ(ReadThrough("guifont.jfn"), "font bytes");
  EXPECT_EQ(ReadThrough("OvBw.PcX"), "logo");
  EXPECT_EQ(ReadThrough("mcurs1.blk"), std::string(300, 'x'));
  // Positions stay absolute: the stream sits at the entry's offset inside the archive.
  int64_t size = 0;
  ASSERT_EQ(OV_OpenArchiveAware("ovbw.pcx", &size), OV_OPEN_OK);
  EXPECT_EQ(size, 4);
  // After the 21-byte archive header comes the first entry's 19-byte header and its 10 data bytes,
  // then the second entry's 19-byte header. 69 is therefore the first byte of "logo".
  EXPECT_EQ(ftello(OV_ArchiveFile), 21 + 19 + 10 + 19);
  // OV_ArchiveFound is left at 1 after a successful archive lookup.
  EXPECT_EQ(OV_ArchiveFound, 1);
  OV_CloseArchiveFile();
}

TEST_F(ArchiveFixture, WritableNameIsUpperCasedInPlace) {
  OV_SetArchive(Write(OVB_Build(1, {{"GUIFONT.JFN", Bytes("f")}})).c_str());
  // The lookup upper-cases its argument in place, so the test passes a writable array rather than
  // a literal.
  char name[] = "guifont.jfn";
  OV_FindArchiveEntry(name);
  EXPECT_STREQ(name, "GUIFONT.JFN");
  // OV_ArchiveSize holds the found entry's data size: one byte here.
  EXPECT_EQ(OV_ArchiveSize, 1);
}

TEST_F(ArchiveFixture, DuplicateNamesFindTheFirst) {
  // Both names upper-case to A.BIN; the lookup stops at the first match in directory order.
  OV_SetArchive(Write(OVB_Build(-300, {{"A.BIN", Bytes("first")}, {"a.bin", Bytes("second")}})).c_str());
  EXPECT_EQ(ReadThrough("a.bin"), "first");
}

TEST_F(ArchiveFixture, EmptyEntryIsListedAtTheNextHeader) {
  OV_SetArchive(Write(OVB_Build(77, {{"EMPTY", {}}, {"NEXT", Bytes("n")}})).c_str());
  ASSERT_EQ(ListedNames(), (std::vector<std::string>{"EMPTY", "NEXT"}));
  const OV_ArchiveEntry* empty = OV_ArchiveDirectory->next;
  EXPECT_EQ(empty->size, 0);
  // An empty entry's data offset is where the next entry's header begins: its own data offset plus
  // zero bytes.
  EXPECT_EQ(empty->offset, empty->next->offset - OV_ARCHIVE_ENTRY_HEADER_SIZE);
  EXPECT_EQ(ReadThrough("empty"), "");
}

TEST_F(ArchiveFixture, PartialTrailingHeaderIsIgnored) {
  std::vector<uint8_t> bytes = OVB_Build(5, {{"ONE", Bytes("1")}});
  // 18 bytes is one short of a 19-byte entry header, so the walk stops without listing a third
  // entry.
  for (int i = 0; i < 18; ++i) bytes.push_back(3);
  OV_SetArchive(Write(bytes).c_str());
  EXPECT_EQ(ListedNames(), std::vector<std::string>{"ONE"});
  EXPECT_EQ(ReadThrough("one"), "1");
}

TEST_F(ArchiveFixture, DeselectingGoesBackToPlainFilesAndReselectingRereads) {
  const std::string path = Write(OVB_Build(9, {{"DATA.TXT", Bytes("inside")}}));
  testutil::WriteText(dir.file("data.txt"), "outside, longer");
  // The working folder changes, so the relative name "test.ovb" and the plain "data.txt" both
  // resolve inside the temporary folder.
  testutil::ScopedChdir cd(dir.path());
  OV_SetArchive("test.ovb");
  EXPECT_EQ(ReadThrough("data.txt"), "inside");
  OV_SetArchive(nullptr);
  EXPECT_EQ(OV_ArchiveName, nullptr);
  int64_t size = 0;
  ASSERT_EQ(OV_OpenArchiveAware("data.txt", &size), OV_OPEN_OK);
  // 15 is the length of "outside, longer", so the plain file was opened, not the archive entry.
  EXPECT_EQ(size, 15);
  OV_CloseArchiveFile();
  // The file is rewritten at the same path. Selecting it again must read the new directory rather
  // than keep the old one.
  testutil::WriteFile(path, OVB_Build(9, {{"OTHER", Bytes("o")}, {"DATA.TXT", Bytes("changed")}}));
  OV_SetArchive("test.ovb");
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"OTHER", "DATA.TXT"}));
  EXPECT_EQ(ReadThrough("data.txt"), "changed");
}

TEST_F(ArchiveFixture, PasswordTable) {
  struct Case {
    const char* stored;  // as written into the field (blank padded)
    const char* supplied;
    int16_t expected;
  };
  const Case cases[] = {
      {"", "", 1},                         // 15 blanks: no password
      {"", "anything", 1},
      {" HIDDEN", "", 1},                  // a leading blank means no password
      {"SECRET", "", 0},
      {"SECRET", "secret", 1},             // the supplied side is upper-cased
      {"SECRET", "SECRETS", 1},            // a longer supplied string that begins with it
      {"SECRET", "SECRE", 0},
      {"SECRET", "SECRAT", 0},
      {"ABCDEFGHIJKLMNO", "abcdefghijklmno", 1},
      {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMN", 0},
      {"secret", "SECRET", 0},             // stored bytes are not upper-cased
  };
  for (const Case& c : cases) {
    OV_SetArchive(Write(OVB_Build(-12345, {{"X", Bytes("x")}}, c.stored)).c_str());
    // The last byte of OV_ArchivePassword is left untouched, so the copied string stays
    // terminated.
    std::strncpy(OV_ArchivePassword, c.supplied, sizeof OV_ArchivePassword - 1);
    OV_OpenStatus status;
    ReadThrough("x", &status);
    EXPECT_EQ(status, c.expected ? OV_OPEN_OK : OV_OPEN_BAD_PASSWORD) << c.stored << " / " << c.supplied;
    // A failed password check also leaves no stream open.
    EXPECT_EQ(OV_ArchiveFile, nullptr);
    // A supplied string is read up to its terminator only, however long the stored password.
    const std::vector<char> exact(c.supplied, c.supplied + std::strlen(c.supplied) + 1);
    EXPECT_EQ(OV_CheckArchivePassword(exact.data()), c.expected) << c.stored << " / " << c.supplied;
  }
}

TEST_F(ArchiveFixture, OpenFailureSaysWhy) {
  testutil::WriteText(dir.file("plain.txt"), "p");
  std::filesystem::create_directory(dir.file("folder.pcx"));
  // The link points at itself, so resolving it fails with a loop error rather than "missing".
  std::filesystem::create_symlink(dir.file("loop.pcx"), dir.file("loop.pcx"));
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {dir.file("nothere.pcx"), "missing"},
      {dir.file("nothere/a.pcx"), "missing"},
      {dir.file("plain.txt/a.pcx"), "missing"},  // a file where a folder should be
      {dir.file("folder.pcx"), "a folder"},
      {dir.file("loop.pcx"), "not reachable (Too many levels of symbolic links)"},
  };
  for (const auto& c : cases) {
    // A null size pointer is accepted when only the status matters.
    EXPECT_NE(OV_OpenArchiveAware(c.name.c_str(), nullptr), OV_OPEN_OK) << c.name;
    EXPECT_EQ(OV_OpenFailure(c.name.c_str()), c.reason) << c.name;
  }
  // With an archive selected, the archive is what failed to open.
  const std::string archive = Write(OVB_Build(3, {{"A.PCX", Bytes("a")}}));
  OV_SetArchive(archive.c_str());
  // The archive is deleted after it was selected, so the next open fails on the archive, not on
  // the entry.
  std::filesystem::remove(archive);
  EXPECT_EQ(OV_OpenArchiveAware("a.pcx", nullptr), OV_OPEN_FAILED);
  EXPECT_EQ(OV_OpenFailure("a.pcx"), "the archive " + archive + " is missing");
}

TEST_F(ArchiveFixture, MissingEntryExitsNamingIt) {
  OV_SetArchive(Write(OVB_Build(3, {{"HERE", Bytes("h")}})).c_str());
  // EXPECT_EXIT runs the call in a child process and expects exit code 1 with the upper-cased
  // entry name in its error output.
  EXPECT_EXIT(OV_OpenArchiveAware("gone.pcx", nullptr), ::testing::ExitedWithCode(1), "GONE.PCX");
}

TEST_F(ArchiveFixture, MissingOrShortArchiveExitsNamingIt) {
  EXPECT_EXIT(OV_SetArchive(dir.file("nothere.ovb").c_str()), ::testing::ExitedWithCode(1), "nothere.ovb");
  // Seven bytes cannot hold the 21-byte archive header, so selecting it exits just as a missing
  // file does.
  const std::string shortfile = Write(Bytes("OV12345"), "short.ovb");
  EXPECT_EXIT(OV_SetArchive(shortfile.c_str()), ::testing::ExitedWithCode(1), "short.ovb");
}

// Entries with lengths and sizes outside the format: nothing is written past the 13-byte name,
// nothing is listed past the end of the file, the walk ends.
TEST_F(ArchiveFixture, HostileLengthsAndSizes) {
  // Builds a raw 19-byte entry header: one signed length byte, 14 name bytes, then the 32-bit size
  // from OVB_PutU32. `actual` data bytes follow, and they may disagree with the size.
  auto entry = [](int8_t n, uint32_t size, size_t actual) {
    std::vector<uint8_t> e;
    e.push_back(static_cast<uint8_t>(n));
    for (int i = 0; i < 14; ++i) e.push_back('Q');
    OVB_PutU32(e, size);
    e.insert(e.end(), actual, 'd');
    return e;
  };
  struct Case {
    std::vector<uint8_t> tail;
    // Length 13 and 127 give 12-character names, while -1 and -128 give empty ones: the listed
    // name is capped at 12 and a negative length counts as none.
    std::vector<size_t> nameLengths;  // of the entries that are listed
  };
  const Case cases[] = {
      {entry(13, 1, 1), {12}},
      {entry(127, 0, 0), {12}},
      {entry(-1, 2, 2), {0}},
      {entry(-128, 0, 0), {0}},
      {entry(3, 0xFFFFFFFFu, 4), {}},  // would wrap a 32-bit position
      {entry(3, 100, 99), {}},         // one byte short
      {entry(3, 0x7FFFFFF0u, 0), {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = OVB_Build(8, {{"FIRST", Bytes("f")}});
    bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
    OV_SetArchive(Write(bytes).c_str());
    const std::vector<std::string> names = ListedNames();
    // The first, well-formed entry is always listed. An entry whose size wraps, is one byte short,
    // or runs far past the end is not listed at all.
    ASSERT_EQ(names.size(), 1 + c.nameLengths.size());
    for (size_t i = 0; i < c.nameLengths.size(); ++i) EXPECT_EQ(names[1 + i].size(), c.nameLengths[i]);
    // The good entry before the hostile one still reads correctly.
    EXPECT_EQ(ReadThrough("first"), "f");
  }
}

TEST_F(ArchiveFixture, AnyBytesGiveAFiniteDirectory) {
  uint32_t rng = 2024;
  // A linear congruential generator with a fixed seed, so every run tests the same 300 files.
  auto next = [&] { return rng = rng * 1664525u + 1013904223u; };
  for (int round = 0; round < 300; ++round) {
    // Each file is at least the 21-byte header plus up to 399 more bytes.
    std::vector<uint8_t> bytes(21 + next() % 400);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(next() >> 24);
    // Small sizes now and then so that walks of several entries happen.
    for (size_t p = 21; p + 19 <= bytes.size(); p += 19 + (next() % 8))
      if (next() % 2) bytes[p + 16] = bytes[p + 17] = bytes[p + 18] = 0;
    OV_SetArchive(Write(bytes).c_str());
    // Selecting must end for any bytes, and no listed name may be longer than 12 characters.
    for (const std::string& n : ListedNames()) ASSERT_LE(n.size(), 12u);
  }
}
