// kvo lint over built pathological scripts of 26 KB and 262 KB (as
// `kvo lint game/*.kvo` reads them): braces never closed, braces that close
// nothing, separators deep inside nested blocks and conditionals sharing one
// block's separators. Each costs time in proportion to the script: the
// 262 KB run takes at most ten times the 26 KB one.
#include <benchmark/benchmark.h>

#include <string>

#include "kvo.h"

namespace {

bool no_files(const std::string&) { return false; }

std::string opens(size_t size) { return std::string(size, '{'); }
std::string closes(size_t size) { return std::string(size, '}'); }
std::string deep_separators(size_t size) { return std::string(size / 2, '{') + std::string(size - size / 2, '/'); }
std::string shared_separators(size_t size) {
  const std::string check = "#FLAG_CHECK_EVEN 1 0 ";  // one line: the built script keeps its size
  std::string s = "{";
  while (s.size() + check.size() < size / 2) s += check;
  return s + std::string(size - s.size() - 1, '/') + "}";
}

template <std::string (*make)(size_t)>
void lint(benchmark::State& state) {
  const std::string source = make(static_cast<size_t>(state.range(0)));
  std::string built, problem;
  if (!build_script(source, "b.txt", &built, &problem)) state.SkipWithError(problem.c_str());
  size_t lines = 0;
  for (auto _ : state) {
    const auto out = lint_text("b.kvo", built, true, no_files);
    lines = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

BENCHMARK_TEMPLATE(lint, opens)->Arg(26'200)->Arg(262'000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(lint, closes)->Arg(26'200)->Arg(262'000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(lint, deep_separators)->Arg(26'200)->Arg(262'000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(lint, shared_separators)->Arg(26'200)->Arg(262'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
