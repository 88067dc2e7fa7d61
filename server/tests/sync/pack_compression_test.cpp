// What packing saves on a writer's history: many saves of one paragraph, each a little
// different from the one before.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "sync/hlc.h"
#include "sync/pack.h"

namespace quillora::sync {
namespace {

// Words of a novel's prose; every character is three bytes of UTF-8.
const char* const kWords[] = {
    "他",   "她",   "我们", "城里", "山上", "河边", "窗外", "院子", "天空", "月光", "雨水", "风声", "夜色", "清晨",
    "黄昏", "的",   "了",   "着",   "在",   "和",   "却",   "又",   "也",   "就",   "还是", "已经", "忽然", "慢慢",
    "终于", "仿佛", "似乎", "不知", "怎么", "为什么", "没有", "看见", "听见", "想起", "记得", "忘了", "走进", "走出",
    "推开", "关上", "拿起", "放下", "回头", "抬头", "低头", "笑了", "哭了", "说道", "问道", "答道", "沉默", "叹气",
    "母亲", "父亲", "老人", "孩子", "姑娘", "少年", "先生", "朋友", "邻居", "客人", "掌柜", "船夫", "书生", "将军",
    "一封信", "一盏灯", "一杯茶", "一把伞", "一条路", "一扇门", "一本书", "一场雪", "一阵风", "一声响", "旧衣服",
    "木桌子", "石板路", "青瓦房", "老槐树", "小火车", "码头", "集市", "茶馆", "药铺", "学堂", "寺庙", "渡口", "桥头",
    "心里", "眼里", "手里", "脸上", "身后", "面前", "远处", "近处", "很久", "一会儿", "那年", "那天", "后来", "从前",
    "冷",   "热",   "安静", "热闹", "明亮", "昏暗", "温柔", "固执", "疲倦", "高兴", "难过", "害怕", "惊讶", "平静",
    "故事", "秘密", "消息", "约定", "误会", "回忆", "梦",   "声音", "影子", "味道", "颜色", "日子", "时候", "地方",
};
constexpr std::size_t kCharBytes = 3;

// A paragraph as its characters, each one UTF-8 character.
using Chars = std::vector<std::string>;

// Prose as text of the kind a writer makes: words, now and then a comma or a full stop.
Chars words(std::mt19937& gen, std::size_t count) {
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
  std::uniform_int_distribution<int> punct(0, 9);
  Chars out;
  while (out.size() < count) {
    std::string w = kWords[pick(gen)];
    for (std::size_t i = 0; i < w.size(); i += kCharBytes) out.push_back(w.substr(i, kCharBytes));
    if (int p = punct(gen); p == 0) out.push_back("。");
    else if (p == 1) out.push_back("，");
  }
  out.resize(count);
  return out;
}

// A harder case for the compressor: the same characters in no order at all.
Chars scattered(std::mt19937& gen, std::size_t count) {
  static const Chars pool = [] {
    std::mt19937 once(1);
    Chars all = words(once, 20000);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
  }();
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  Chars out(count);
  for (auto& c : out) c = pool[pick(gen)];
  return out;
}

using Source = Chars (*)(std::mt19937&, std::size_t);

std::string join(const Chars& chars) {
  std::string s;
  for (const auto& c : chars) s += c;
  return s;
}

// The writer's next save: one to four places rewritten, at most `budget` characters in all
// replaced or inserted, and some of them deleted.
Chars revise(const Chars& before, Source source, std::mt19937& gen, std::size_t budget) {
  Chars text = before;
  std::uniform_int_distribution<int> places(1, 4);
  const int n = places(gen);
  for (int i = 0; i < n && budget > 0; ++i) {
    const std::size_t span = std::uniform_int_distribution<std::size_t>(1, budget / (n - i))(gen);
    budget -= span;
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - span)(gen);
    Chars fresh = source(gen, span);
    switch (gen() % 3) {
      case 0:  // rewritten in place
        std::copy(fresh.begin(), fresh.end(), text.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 1:  // added
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), fresh.begin(), fresh.end());
        break;
      default:  // cut
        text.erase(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(at + span));
    }
  }
  return text;
}

TEST(PackCompression, TwentySavesOfAParagraphPackIntoATenthOfTheirText) {
  const std::size_t length = 2000, saves = 20, budget = length * 5 / 100;
  const DeviceId device = *RandomId::fromHex("3f2a9c0e5b7d41e8a6c2f09d1b4e7a35");
  const struct {
    const char* name;
    Source source;
  } texts[] = {{"prose", words}, {"scattered characters", scattered}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.name);
    std::mt19937 gen(20240601);
    HybridClock clock(device, [ms = std::int64_t{1767225600000}]() mutable { return ms += 61000; });
    // Each version as the store will send it: its id, its parent's and its stamp, then its text.
    std::vector<PackRecord> records;
    std::size_t textBytes = 0;
    Chars text = t.source(gen, length);
    std::string parent = "none";
    for (std::size_t i = 0; i < saves; ++i) {
      if (i > 0) text = revise(text, t.source, gen, budget);
      const std::string utf8 = join(text);
      const std::string id = toHex(randomBytes(12));
      textBytes += utf8.size();
      records.push_back({1, "paragraph-0001", id + " " + parent + " " + encodeHlcText(clock.now()) + "\n" + utf8});
      parent = id;
    }

    auto pack = encodePack(records, DataKey::random());
    ASSERT_TRUE(pack.ok());
    const double ratio = static_cast<double>(pack->bytes.size()) / static_cast<double>(textBytes);
    std::printf("[figure] %s: %zu saves of a %zu-character paragraph, each changing at most %zu characters: "
                "%zu bytes of UTF-8 text, a pack of %zu bytes (%.1f %%) at zstd level %d\n",
                t.name, saves, length, budget, textBytes, pack->bytes.size(), 100 * ratio, kPackZstdLevel);
    EXPECT_LE(ratio, 0.10);
  }
}

}  // namespace
}  // namespace quillora::sync
