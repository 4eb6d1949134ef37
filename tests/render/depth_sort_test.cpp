// Depth sorts: stable radix sorts of the frame's keys, farthest (largest unsigned) first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "ddraw/ovglobal.h"
#include "engine/ov_model.h"
#include "engine/ov_records.h"
#include "engine/ov_sort.h"

namespace {

// Each test starts with room for 64 entries and hands the four global arrays back on teardown, so
// no test sees arrays left by another.
class DepthSortTest : public ::testing::Test {
 protected:
  void SetUp() override { Allocate(64); }
  // The existing arrays are freed first, so a test can call this again to resize, as the capacity
  // and random tests do. The new arrays hold n zeroed 32-bit entries, and OV_MaxPolygons records n
  // as the capacity that CountBeyondCapacityIsCut relies on.
  void Allocate(int n) {
    OV_FreeSortArrays();
    OV_MaxPolygons = n;
    OV_SortOrder = static_cast<int32_t*>(std::calloc(n, 4));
    OV_SortKeys = static_cast<int32_t*>(std::calloc(n, 4));
    OV_SortTempA = static_cast<int32_t*>(std::calloc(n, 4));
    OV_SortTempB = static_cast<int32_t*>(std::calloc(n, 4));
  }
  void TearDown() override { OV_FreeSortArrays(); }
  // Keys go in as their 32-bit patterns, so 0x80000000u turns negative in the signed array. The
  // expected orders below show the sorts still rank it as the largest unsigned key.
  void Keys(const std::vector<uint32_t>& keys) {
    for (size_t i = 0; i < keys.size(); ++i) OV_SortKeys[i] = static_cast<int32_t>(keys[i]);
  }
  std::vector<int32_t> Order(size_t n) { return std::vector<int32_t>(OV_SortOrder, OV_SortOrder + n); }
};

TEST_F(DepthSortTest, FarthestFirstEqualKeysInQueueOrder) {
  struct Case {
    std::vector<uint32_t> keys;
    std::vector<int32_t> order16, order32;
  };
  // Trace of {5, 9, 5}: key 9 at index 1 is farthest, then the two 5s in queue order 0, 2. For
  // {65537, 2}, the 16-bit sort sees 65537 as 1, so index 1 leads; the 32-bit sort keeps 65537
  // first.
  const Case cases[] = {
      {{5, 9, 5}, {1, 0, 2}, {1, 0, 2}},
      {{7, 7, 7, 7}, {0, 1, 2, 3}, {0, 1, 2, 3}},
      // The 16-bit sort reads keys modulo 65536.
      {{65537, 2}, {1, 0}, {0, 1}},
      // Keys are unsigned: the top bit makes a key the farthest.
      {{0x80000000u, 0x7FFFFFFFu, 1}, {1, 2, 0}, {0, 1, 2}},
      {{1, 0x80000001u, 3}, {2, 0, 1}, {1, 2, 0}},
  };
  // The 16-bit and 32-bit sorts run back to back on the same keys without reloading them. The
  // 32-bit check therefore also shows that the 16-bit sort left the keys untouched.
  for (const Case& c : cases) {
    Keys(c.keys);
    OV_DepthSort16(static_cast<int32_t>(c.keys.size()));
    EXPECT_EQ(Order(c.keys.size()), c.order16) << "16-bit, first key " << c.keys[0];
    OV_DepthSort32(static_cast<int32_t>(c.keys.size()));
    EXPECT_EQ(Order(c.keys.size()), c.order32) << "32-bit, first key " << c.keys[0];
  }
}

TEST_F(DepthSortTest, CountZeroOrNegativeLeavesOrderAlone) {
  // No sort of four entries could produce 40 to 43, so any write to the order by a count of zero
  // or below would show.
  for (int i = 0; i < 4; ++i) OV_SortOrder[i] = 40 + i;
  Keys({3, 2, 1, 0});
  for (int32_t count : {0, -1, -1000}) {
    OV_DepthSort16(count);
    OV_DepthSort32(count);
    EXPECT_EQ(Order(4), (std::vector<int32_t>{40, 41, 42, 43}));
  }
}

TEST_F(DepthSortTest, CountBeyondCapacityIsCut) {
  Allocate(3);
  Keys({1, 2, 3});
  // A count of 1000 against a capacity of 3 is cut to the three entries, not skipped: the full
  // order 2, 1, 0 still comes out.
  OV_DepthSort32(1000);  // no write past the three entries (ASan)
  EXPECT_EQ(Order(3), (std::vector<int32_t>{2, 1, 0}));
}

TEST_F(DepthSortTest, MatchesStableSortOnRandomKeys) {
  // 5000 covers the largest n drawn below, since 1 + rng() % 5000 is at most 5000.
  Allocate(5000);
  std::mt19937 rng(1234);
  for (int round = 0; round < 20; ++round) {
    const int n = 1 + static_cast<int>(rng() % 5000);
    std::vector<uint32_t> keys(n);
    // Few distinct values in some rounds so that ties are common.
    const uint32_t range = (round % 3 == 0) ? 8 : 0xFFFFFFFFu;
    for (auto& k : keys) k = (round % 3 == 0) ? rng() % range : rng();
    Keys(keys);
    for (int bits : {16, 32}) {
      std::vector<int32_t> expected(n);
      std::iota(expected.begin(), expected.end(), 0);
      const uint32_t mask = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
      // The reference is a stable sort of indices, descending on the masked key: farthest first,
      // with ties in queue order.
      std::stable_sort(expected.begin(), expected.end(),
                       [&](int32_t a, int32_t b) { return (keys[a] & mask) > (keys[b] & mask); });
      if (bits == 16) OV_DepthSort16(n);
      else OV_DepthSort32(n);
      ASSERT_EQ(Order(n), expected) << "round " << round << ", " << bits << " bits";
    }
  }
}

// Keys that share some of their bytes: every shared byte is one pass fewer, the order the same.
TEST_F(DepthSortTest, SharedKeyBytesGiveTheSameOrder) {
  const struct {
    const char* what;
    uint32_t varying;  // the bits that differ from key to key
    uint32_t common;
  } cases[] = {{"all equal", 0, 0x12345678u},      {"only the low byte", 0xFFu, 0xABCD0000u},
               {"bytes 0 and 2", 0x00FF00FFu, 0x7700AA00u}, {"only the top byte", 0xFF000000u, 0x5555u},
               {"bytes 1 and 3", 0xFF00FF00u, 0x11}};
  std::mt19937 rng(99);
  for (const auto& c : cases) {
    std::vector<uint32_t> keys(40);
    // Random bits are kept only where both the case's mask and 0xF0F0F0F0 allow. For "only the low
    // byte", the 40 keys are 0xABCD0000 plus a multiple of 16 below 256, so the upper three bytes
    // are equal.
    for (auto& k : keys) k = c.common | (static_cast<uint32_t>(rng()) & c.varying & 0xF0F0F0F0u);
    Keys(keys);
    for (int bits : {16, 32}) {
      std::vector<int32_t> expected(keys.size());
      std::iota(expected.begin(), expected.end(), 0);
      const uint32_t mask = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
      std::stable_sort(expected.begin(), expected.end(),
                       [&](int32_t a, int32_t b) { return (keys[a] & mask) > (keys[b] & mask); });
      // Filling with -1 means a wrong order from the other width cannot pass by chance.
      std::fill(OV_SortOrder, OV_SortOrder + keys.size(), -1);
      if (bits == 16) OV_DepthSort16(static_cast<int32_t>(keys.size()));
      else OV_DepthSort32(static_cast<int32_t>(keys.size()));
      EXPECT_EQ(Order(keys.size()), expected) << c.what << ", " << bits << " bits";
    }
  }
}

TEST_F(DepthSortTest, FarDistanceChoosesTheSort) {
  // Keys that the two sorts order differently: 65537 vs 2.
  OV_Camera camera{};
  // The global points at a local here and is set back to null before the local goes out of scope.
  OV_CurrentCamera = &camera;
  const struct {
    float far;
    std::vector<int32_t> order;
  } cases[] = {{65535.0f, {1, 0}}, {65536.0f, {0, 1}}, {1e9f, {0, 1}}};
  for (const auto& c : cases) {
    camera.farClip = c.far;
    Keys({65537, 2});
    OV_DepthSort(2);
    EXPECT_EQ(Order(2), c.order) << c.far;
  }
  OV_CurrentCamera = nullptr;  // no camera: the default far distance, below 65536
  Keys({65537, 2});
  OV_DepthSort(2);
  EXPECT_EQ(Order(2), (std::vector<int32_t>{1, 0}));
}

}  // namespace
