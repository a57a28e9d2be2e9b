#pragma once

// The two ways views ask a platform object for icons: the first pass over
// a set of targets (a new object, so every target goes through the chain
// and the provider) and the cache hits that every later repaint costs.

#include <benchmark/benchmark.h>

#include <QStringList>

namespace kestrune::bench {

template <typename Platform>
void icons_first_pass(benchmark::State &state, const QStringList &targets)
{
    for (auto _ : state) {
        Platform object;
        for (const QString &target : targets)
            benchmark::DoNotOptimize(object.get_icon_for_file(target));
    }
    state.SetItemsProcessed(state.iterations() * targets.size());
}

template <typename Platform>
void icons_cache_hits(benchmark::State &state, const QStringList &targets)
{
    Platform object;
    for (const QString &target : targets)
        object.get_icon_for_file(target);
    for (auto _ : state) {
        for (const QString &target : targets)
            benchmark::DoNotOptimize(object.get_icon_for_file(target));
    }
    state.SetItemsProcessed(state.iterations() * targets.size());
}

} // namespace kestrune::bench
