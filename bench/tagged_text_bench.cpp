// The tagged text field's layout: 64 and 1,000 characters of text with
// colour, blink, digit-cell and spacing tags, in a font of the program's own
// format (no GL). The time per iteration is one layout; "allocs" the heap
// allocations per layout once the item list has its size.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/heap_allocation_count.h"
#include "engine/ext/vek_text_field.h"

namespace {

engine::spVekResFont benchFont() {
    engine::spVekResFont font(new engine::VekResFont());
    engine::VekFontData& data = font->getData();
    data.height = 32;
    data.pages = {"page"};
    for (uint32_t code = 33; code < 127; ++code) {
        engine::VekGlyph g;
        g.id = code;
        g.size.width = uint8_t(code >= '0' && code <= '9' ? 14 : 10 + code % 6);
        for (int band = 0; band < engine::VekGlyph::kBands; ++band) {
            g.kern_left[band] = uint8_t((code + band) % 4);
            g.kern_right[band] = uint8_t((code * 3 + band) % 5);
        }
        g.pages.resize(1);
        g.pages[0].size.h = 24;
        data.glyphs.push_back(g);
    }
    return font;
}

// About one tag per eight visible characters, as a win line or a message is tagged.
std::string taggedText(size_t visible) {
    static const char* const pieces[] = {"{red}WIN ", "{mono_dig}1250{/mono_dig} ", "{blink(yellow,300,red,300)}BONUS ",
                                         "{white}credit ", "{space 1}x y{space 0} ", "{#FF8000}Free games "};
    std::string text;
    size_t shown = 0;
    for (size_t i = 0; shown < visible; ++i) {
        const std::string piece = pieces[i % std::size(pieces)];
        bool inTag = false;
        for (char c : piece) {
            if (shown >= visible && !inTag)
                break;
            text += c;
            if (c == '{')
                inTag = true;
            else if (c == '}')
                inTag = false;
            else if (!inTag)
                ++shown;
        }
    }
    return text;
}

void layOut(benchmark::State& state) {
    const engine::spVekResFont font = benchFont();
    engine::spVekTextField field(new engine::VekTextField());
    field->setFont(font.get());
    field->setSize(800, 100);
    field->setHAlign(engine::VekTextField::kAlignMiddle);
    field->setText(taggedText(size_t(state.range(0))));
    field->updateLayout();
    long long allocations = 0;
    for (auto _ : state) {
        field->invalidate();
        const long long before = bench::heapAllocations.load();
        benchmark::DoNotOptimize(field->updateLayout().data());
        allocations += bench::heapAllocations.load() - before;
    }
    state.counters["allocs"] = benchmark::Counter(double(allocations) / double(state.iterations()));
    state.SetLabel(std::to_string(state.range(0)) + " characters, " + std::to_string(field->updateLayout().size()) +
                   " items");
}

BENCHMARK(layOut)->Name("BM_TaggedTextLayout")->Arg(64)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The first layout of a new field: the item list grows to its size.
void firstLayout(benchmark::State& state) {
    const engine::spVekResFont font = benchFont();
    const std::string text = taggedText(size_t(state.range(0)));
    long long allocations = 0;
    for (auto _ : state) {
        engine::spVekTextField field(new engine::VekTextField());
        field->setFont(font.get());
        field->setText(text);
        const long long before = bench::heapAllocations.load();
        benchmark::DoNotOptimize(field->updateLayout().data());
        allocations += bench::heapAllocations.load() - before;
    }
    state.counters["allocs"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}

BENCHMARK(firstLayout)->Name("BM_TaggedTextFirstLayout")->Arg(64)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
