// The navigation guard per target, in nanoseconds and in heap allocations
// (counted by the replaced operator new below). "decision" is the guard on a
// URL parsed beforehand; "hook" is what the window's navigation hook runs for
// every target: the URL parser, then the decision.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string_view>

#include "navigation/allowed_navigation.h"
#include "navigation/url.h"
#include "supervisor/server_state.h"

namespace {

std::atomic<long long> allocations{0};

void* counted_alloc(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

constexpr std::uint16_t kServerPort = 5173;

constexpr std::array<std::string_view, 6> kTargets = {
    "http://127.0.0.1:5173/app/page?x=1#top",  // the server: allowed
    "http://127.0.0.1:5174/",                  // another port: refused
    "vantorel://localhost/index.html",         // the start page: allowed
    "about:blank",                             // allowed
    "https://example.com/login",               // elsewhere: refused
    "file:///etc/passwd",                      // refused
};

void report_allocations(benchmark::State& state, long long before) {
  state.counters["allocs/decision"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
  state.SetLabel(std::string(kTargets[static_cast<std::size_t>(state.range(0))]));
}

void decision(benchmark::State& state) {
  vt::SERVER_PORT.store(kServerPort);
  const std::optional<vt::Url> url =
      vt::parse_url(kTargets[static_cast<std::size_t>(state.range(0))]);
  if (!url) {
    state.SkipWithError("target does not parse");
    return;
  }
  const long long before = allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vt::allowed_navigation(*url));
  }
  report_allocations(state, before);
}

void hook(benchmark::State& state) {
  vt::SERVER_PORT.store(kServerPort);
  const std::string_view target = kTargets[static_cast<std::size_t>(state.range(0))];
  const long long before = allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vt::allowed_navigation_text(target));
  }
  report_allocations(state, before);
}

BENCHMARK(decision)->DenseRange(0, kTargets.size() - 1);
BENCHMARK(hook)->DenseRange(0, kTargets.size() - 1);

}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
