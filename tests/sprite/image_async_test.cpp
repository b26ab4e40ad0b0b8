// The asynchronous decode forms over a fake job queue: results and failures
// reach the callback once, missing arguments and refused jobs answer false.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/value/MemoryManager.h"
#include "tests/sprite/image_fixtures.h"
#include "tools/qiof/QiofEncoder.h"

namespace image_async_test {

namespace {

// Runs the asynchronous decoders of four formats against a queue the tests drive by hand. Kinds
// pairs a good blob with a call for each format; the call hands a job to FakeQueue through
// Image_Hooks, RunAll executes it, and Done stores the outcome in a Result, which owns the pixels.
// The queue and the hooks are global state, so the fixture resets them before each test and
// restores the hooks afterwards. A Result has to outlive the RunAll that fills it, because the job
// keeps only its address.
struct Result {
  int calls = 0;
  uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0;
  uint8_t flag = 0;
  ~Result() { MemoryManager_Free(pixels); }
};

// Takes ownership of the pixels and first frees those of an earlier call, so a callback that
// wrongly ran twice shows up as calls == 2 and not as a leak.
void Done(uint8_t* pixels, int32_t width, int32_t height, void* user, uint8_t flag) {
  auto* r = static_cast<Result*>(user);
  ++r->calls;
  MemoryManager_Free(r->pixels);
  r->pixels = pixels;
  r->width = width;
  r->height = height;
  r->flag = flag;
}

// Jobs wait here until RunAll; refuse makes the queue answer -1.
struct FakeQueue {
  struct Job {
    void (*fn)(void*);
    void* argument;
    bool forceMain;
  };
  // Static because the hook is a plain function pointer and Push has no object to reach.
  static inline std::vector<Job> jobs;
  static inline bool refuse = false;
  // Answers the job's position counted from 1, so an accepted job is never mistaken for the -1 of
  // a refusal.
  static int32_t Push(void (*fn)(void*), void* argument, bool forceMain) {
    if (refuse) return -1;
    jobs.push_back({fn, argument, forceMain});
    return int32_t(jobs.size());
  }
  static void RunAll() {
    // Swapping the list out first means that a job which queues another cannot disturb this loop;
    // the new one waits for the next RunAll.
    std::vector<Job> now;
    now.swap(jobs);
    for (const Job& j : now) j.fn(j.argument);
  }
};

class ImageAsync : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeQueue::jobs.clear();
    FakeQueue::refuse = false;
    saved = Image_Hooks;
    Image_Hooks.pushJob = FakeQueue::Push;
  }
  void TearDown() override {
    // Leftover jobs run while the test's hooks are still installed; only then are the old ones put
    // back.
    FakeQueue::RunAll();
    Image_Hooks = saved;
  }
  ImageHooks saved{};
  CConsoleCapture quiet;
};

using AsyncCall = std::function<bool(const Bytes&, Result*, bool forceMain)>;

struct Kind {
  const char* name;
  Bytes good;
  AsyncCall call;
};

// Each format holds the same 4 x 4 image of level 200, so one set of checks fits all four. The
// black second GIF colour is unused and only fills the table to two entries.
std::vector<Kind> Kinds() {
  Bytes rgba;
  for (int i = 0; i < 16; ++i) rgba.insert(rgba.end(), {200, 200, 200, 255});
  const Bytes grey(16, 200);
  GifLayout gif;
  gif.screenWidth = gif.screenHeight = gif.width = gif.height = 4;
  gif.palette = {200, 200, 200, 0, 0, 0};
  gif.indices.assign(16, 0);
  return {
      {"qiof", Qiof_Encode(rgba.data(), 4, 4),
       [](const Bytes& b, Result* r, bool main) { return QIOF_DecodeAsync(b.data(), b.size(), Done, r, main, 9); }},
      {"png", MakeRgbaPng(4, 4, rgba),
       [](const Bytes& b, Result* r, bool main) { return PNG_DecodeAsync(b.data(), b.size(), Done, r, main, false); }},
      {"gif", MakeGif(gif),
       [](const Bytes& b, Result* r, bool main) { return GIF_DecodeAsync(b.data(), b.size(), Done, r, main, 9); }},
      {"jpeg", MakeJpeg(4, 4, 1, grey),
       [](const Bytes& b, Result* r, bool main) { return JPEG_DecodeAsync(b.data(), b.size(), Done, r, main, 9); }},
  };
}

TEST_F(ImageAsync, DecodesOnTheQueueAndReportsFailures) {
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    Result ok, bad;
    Bytes damaged = k.good;
    // Spoils the first byte only: the call must still accept the blob, and the failure must
    // surface when the job runs.
    damaged[0] = 'X';
    ASSERT_TRUE(k.call(k.good, &ok, true));
    ASSERT_TRUE(k.call(damaged, &bad, false));
    ASSERT_EQ(FakeQueue::jobs.size(), 2u);
    EXPECT_TRUE(FakeQueue::jobs[0].forceMain);
    EXPECT_FALSE(FakeQueue::jobs[1].forceMain);
    EXPECT_EQ(ok.calls, 0);  // nothing runs before the queue does
    FakeQueue::RunAll();
    EXPECT_EQ(ok.calls, 1);
    ASSERT_NE(ok.pixels, nullptr);
    EXPECT_EQ(ok.width, 4);
    EXPECT_EQ(ok.height, 4);
    // The margin is for JPEG, which does not keep levels exactly.
    EXPECT_NEAR(ok.pixels[0], 200, 2);
    EXPECT_EQ(ok.pixels[3], 255);
    EXPECT_EQ(bad.calls, 1);
    EXPECT_EQ(bad.pixels, nullptr);
    EXPECT_EQ(bad.width, -1);
    EXPECT_EQ(bad.height, -1);
  }
}

TEST_F(ImageAsync, MissingArgumentsAndRefusedJobsAnswerFalse) {
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    Result r;
    EXPECT_FALSE(k.call(Bytes{}, &r, false));
    FakeQueue::refuse = true;
    EXPECT_FALSE(k.call(k.good, &r, false));
    FakeQueue::refuse = false;
    EXPECT_EQ(r.calls, 0);
    EXPECT_TRUE(FakeQueue::jobs.empty());
  }
  const Bytes blob = Kinds()[0].good;
  EXPECT_FALSE(QIOF_DecodeAsync(blob.data(), blob.size(), nullptr, nullptr, false, 0));
  EXPECT_FALSE(PNG_DecodeAsync(nullptr, 10, Done, nullptr, false, false));
  // The bytes are not a GIF, but the zero length alone must be enough for a refusal.
  EXPECT_FALSE(GIF_DecodeAsync(blob.data(), 0, Done, nullptr, false, 0));
}

TEST_F(ImageAsync, FlagsReachTheCallbackAndPngScales) {
  // Halves PNG sides when scaling is asked for, 8 x 6 becoming 4 x 3; the second request passes
  // false and must ignore the hook.
  Image_Hooks.textureScale = [] { return 2; };
  const Bytes png = MakeRgbaPng(8, 6, Bytes(8 * 6 * 4, 50));
  Result scaled, full, qiof;
  ASSERT_TRUE(PNG_DecodeAsync(png.data(), png.size(), Done, &scaled, false, true));
  ASSERT_TRUE(PNG_DecodeAsync(png.data(), png.size(), Done, &full, false, false));
  const Bytes q = Kinds()[0].good;
  ASSERT_TRUE(QIOF_DecodeAsync(q.data(), q.size(), Done, &qiof, false, 42));
  FakeQueue::RunAll();
  EXPECT_EQ(scaled.width, 4);
  EXPECT_EQ(scaled.height, 3);
  EXPECT_EQ(full.width, 8);
  EXPECT_EQ(qiof.flag, 42);
}

// Uses no fixture, so no fake queue is installed and the callback must have run by the time the
// call returns.
TEST(ImageAsyncWithoutJobManager, RunsAtOnceOnTheCallingThread) {
  const Bytes rgba(4, 9);
  const Bytes blob = Qiof_Encode(rgba.data(), 1, 1);
  Result r;
  ASSERT_TRUE(QIOF_DecodeAsync(blob.data(), blob.size(), Done, &r, false, 0));
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(r.width, 1);
}

}  // namespace

}  // namespace image_async_test
