// Manuscript search on a 1,000,000-character article: how long building the index from
// scratch takes, and how fast `search.query` answers. In-process, on a real database file,
// through the same action handler the service registers.
//
//   cmake --build build -j2 --target quillora-search-bench
//   ./build/server/tests/quillora-search-bench [rounds] [varied|repeated]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <time.h>
#include <string>
#include <vector>

#include "actions/registry.h"
#include "platform/settings_store.h"
#include "store/db.h"
#include "store/migrations.h"
#include "store/search_index.h"
#include "util/clock.h"
#include "util/ids.h"

using namespace quillora;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// CPU time of this process, user and system: on a shared machine the wall clock also counts
// waiting for a core and for the disk.
double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

double cpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& v) { return v.tv_sec * 1000.0 + v.tv_usec / 1000.0; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

// Varied Chinese prose: characters drawn from a pool of common ones, with punctuation, and a few
// names and an English phrase planted in some paragraphs so queries have rare and common hits.
bool gVaried = true;
const std::u32string kLine = U"风从北方来，吹过长城的垛口，也吹过他手里那盏将熄未熄的灯。";

std::string paragraphText(std::mt19937& rng, int index) {
  static const std::u32string pool =
      U"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史感劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁价严";
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::u32string text;
  while (!gVaried && text.size() < 1000) text += kLine;
  while (text.size() < 1000) {
    int sentence = 8 + static_cast<int>(rng() % 20);
    for (int i = 0; i < sentence && text.size() < 1000; ++i) text += pool[pick(rng)];
    text += (rng() % 3 == 0) ? U'。' : U'，';
  }
  if (index % 20 == 0) text.replace(100, 3, U"林黛玉");
  if (index % 97 == 0) text.replace(400, 14, U"Sherlock Holme");
  text.resize(1000);
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

double at(std::vector<double> v, double fraction) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(fraction * v.size()))];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  // "repeated": every paragraph is one sentence over and over, like the service benchmark's
  // article; the default draws characters at random, so nearly every trigram is new (the
  // index's worst case).
  gVaried = !(argc > 2 && std::string(argv[2]) == "repeated");
  std::printf("text: %s\n", gVaried ? "varied (random characters)" : "repeated sentence");
  auto dir = std::filesystem::temp_directory_path() / ("quillora-search-bench-" + newId());
  std::filesystem::create_directories(dir);
  {
    Database db((dir / "quillora.db").string());
    migrate(db);

    // 20 chapters × 50 paragraphs × 3 versions of 1000 characters; the last version is current.
    std::mt19937 rng(7);
    std::string docId = newId();
    auto fill = Clock::now();
    db.write([&](Connection& c) {
      std::string now = nowIso();
      c.prepare("INSERT INTO documents (id, title, template_id, time_created, time_updated) VALUES (?,?,?,?,?)")
          .bind(1, docId).bind(2, "百万字基准").bind(3, "novel").bind(4, now).bind(5, now).run();
      int index = 0;
      for (int ch = 0; ch < 20; ++ch) {
        std::string chapterId = newId();
        c.prepare("INSERT INTO chapters (id, doc_id, title, position, time_created, time_updated) VALUES (?,?,?,?,?,?)")
            .bind(1, chapterId).bind(2, docId).bind(3, "第" + std::to_string(ch + 1) + "章").bind(4, ch).bind(5, now).bind(6, now).run();
        for (int p = 0; p < 50; ++p, ++index) {
          std::string paragraphId = newId();
          c.prepare("INSERT INTO paragraphs (id, doc_id, chapter_id, position, time_created, time_updated) VALUES (?,?,?,?,?,?)")
              .bind(1, paragraphId).bind(2, docId).bind(3, chapterId).bind(4, p).bind(5, now).bind(6, now).run();
          for (int v = 0; v < 3; ++v) {
            std::string versionId = newId();
            c.prepare("INSERT INTO paragraph_versions (id, paragraph_id, content, time_created) VALUES (?,?,?,?)")
                .bind(1, versionId).bind(2, paragraphId).bind(3, paragraphText(rng, v == 2 ? index : -1)).bind(4, nowIso()).run();
            c.prepare("UPDATE paragraphs SET current_draft_id=? WHERE id=?").bind(1, versionId).bind(2, paragraphId).run();
          }
        }
      }
    });
    std::printf("article: 1000 paragraphs x 3 versions of 1000 characters, written with the index kept by triggers in %.0f ms\n",
                msSince(fill));

    for (int i = 0; i < 3; ++i) {
      auto t = Clock::now();
      double cpu = cpuMs();
      db.write([](Connection& c) { rebuildSearchIndex(c); });
      std::printf("index build from scratch (1,000,000 characters), run %d: %.0f ms wall, %.0f ms CPU\n", i + 1,
                  msSince(t), cpuMs() - cpu);
    }

    ActionRegistry registry;
    registerSearchActions(registry);
    SettingsStore settings(dir / "config");
    ActionContext ctx{db, settings, Lang::Zh};
    const ActionHandler& search = *registry.find("search.query");

    const char* queries[] = {"林黛玉", "Sherlock", "黛玉", "的", "不存在的词", "\"NEAR(x*", "进行"};
    std::printf("\n%-14s %8s %8s %8s %8s %6s  (%d rounds each, limit 100, whole article)\n", "query", "p50 ms",
                "p99 ms", "cpu p50", "cpu p99", "hits", rounds);
    std::vector<double> all, allCpu;
    for (const char* q : queries) {
      json params = {{"docId", docId}, {"query", q}, {"limit", 100}};
      Params p(params);
      std::vector<double> times, cpu;
      std::size_t hits = 0;
      for (int r = 0; r < rounds; ++r) {
        auto t = Clock::now();
        double c0 = threadCpuMs();
        json reply = search(ctx, p);
        cpu.push_back(threadCpuMs() - c0);
        times.push_back(msSince(t));
        hits = reply["hits"].size();
      }
      std::printf("%-14s %8.2f %8.2f %8.2f %8.2f %6zu\n", q, at(times, 0.5), at(times, 0.99), at(cpu, 0.5), at(cpu, 0.99), hits);
      all.insert(all.end(), times.begin(), times.end());
      allCpu.insert(allCpu.end(), cpu.begin(), cpu.end());
    }
    std::printf("all queries: p50 %.2f ms, p99 %.2f ms wall; p50 %.2f ms, p99 %.2f ms CPU\n", at(all, 0.5),
                at(all, 0.99), at(allCpu, 0.5), at(allCpu, 0.99));
  }
  std::filesystem::remove_all(dir);
  return 0;
}
