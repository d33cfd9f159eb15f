// The run store keeps one range of bytes over several files: whatever is written at an
// offset, from any number of pieces in any order and across the files' stripes, reads back
// as written, and a released stretch takes no other bytes with it.
#include "filesort/run_store.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fixrec::filesort {
namespace {

constexpr size_t Length = 10;

class RunStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fixrec-run-store-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  // The names left in the folder (the store's files have none).
  size_t NamesInFolder() const {
    DIR* dir = opendir(folder_.c_str());
    size_t names = 0;
    while (const dirent* entry = readdir(dir)) {
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") ++names;
    }
    closedir(dir);
    return names;
  }

  std::string folder_;
};

// Bytes that differ at every offset, so that a piece read from the wrong place shows.
std::vector<uint8_t> Pattern(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> data(bytes);
  std::mt19937 random(seed);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
  return data;
}

TEST_F(RunStoreTest, BytesReadBackAsWrittenOverEveryStripeCount) {
  struct Case {
    unsigned stripes;     // asked for
    size_t files;         // made
    uint64_t runBytes;    // of each of the two runs
    size_t writers;       // threads writing the first run at once
    size_t pieceRecords;  // the records of one write (crossing stripes when large)
  };
  constexpr uint64_t Stripe = RunStore::StripeBytes;
  const Case cases[] = {
      {1, 1, 3 * Stripe + 70, 1, 777},                    // one file: the offsets are the file's
      {3, 3, 7 * Stripe + 30, 3, 999},                    // several rounds over the files
      {3, 3, Stripe + 100, 2, 3},                         // a few records a write, one across
      {16, 16, 17 * Stripe + 50, 5, 300000},              // writes longer than a stripe
      {200, RunStore::MaxStripes, Stripe + 10, 4, 5000},  // no more files than the most
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stripes " + std::to_string(c.stripes));
    RunStore store(folder_, Length, c.stripes);
    EXPECT_EQ(store.stripes(), c.files);
    EXPECT_EQ(NamesInFolder(), 0u);
    const std::vector<uint8_t> first = Pattern(c.runBytes, c.stripes);
    const std::vector<uint8_t> second = Pattern(c.runBytes, c.stripes + 1);

    // The first run: a reserved range, each writer filling its share piece by piece from
    // its end backwards, all writers at once.
    const int64_t base = store.Reserve(c.runBytes);
    ASSERT_EQ(base, 0);
    const uint64_t records = c.runBytes / Length;
    std::vector<std::thread> writers;
    for (size_t w = 0; w < c.writers; ++w) {
      writers.emplace_back([&, w] {
        const uint64_t from = records * w / c.writers * Length;
        const uint64_t to =
            w + 1 == c.writers ? c.runBytes : records * (w + 1) / c.writers * Length;
        for (uint64_t end = to; end > from;) {
          const uint64_t begin =
              end - from > c.pieceRecords * Length ? end - c.pieceRecords * Length : from;
          store.WriteAt(first.data() + begin, end - begin, base + static_cast<int64_t>(begin));
          end = begin;
        }
      });
    }
    for (std::thread& writer : writers) writer.join();
    store.EndRun();
    // The second run appended piece by piece.
    for (uint64_t at = 0; at < c.runBytes; at += c.pieceRecords * Length) {
      store.Append(second.data() + at,
                   std::min<uint64_t>(c.pieceRecords * Length, c.runBytes - at));
    }
    store.EndRun();
    ASSERT_EQ(store.runs().size(), 2u);
    EXPECT_EQ(store.runs()[1].offset, c.runBytes);

    std::vector<uint8_t> all = first;
    all.insert(all.end(), second.begin(), second.end());
    std::vector<uint8_t> read(all.size());
    store.ReadAt(read.data(), read.size(), 0);
    EXPECT_TRUE(read == all);
    // Stretches that start and end anywhere, across stripes and across the two runs.
    std::mt19937 random(c.stripes);
    for (int probe = 0; probe < 50; ++probe) {
      const uint64_t at = random() % all.size();
      const uint64_t bytes = std::min<uint64_t>(random() % (3 * Stripe), all.size() - at);
      std::vector<uint8_t> stretch(bytes);
      store.ReadAt(stretch.data(), bytes, at);
      ASSERT_TRUE(std::equal(stretch.begin(), stretch.end(), all.begin() + at)) << "at " << at;
    }

    // Released: the first run; the second still reads as written.
    store.Release(0, c.runBytes);
    store.ReadAt(read.data(), c.runBytes, c.runBytes);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), read.begin()));

    // Emptied and written again: only the new bytes.
    store.Clear();
    EXPECT_TRUE(store.runs().empty());
    store.Append(second.data(), second.size());
    store.EndRun();
    ASSERT_EQ(store.runs().size(), 1u);
    store.ReadAt(read.data(), second.size(), 0);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), read.begin()));
  }
}

}  // namespace
}  // namespace fixrec::filesort
