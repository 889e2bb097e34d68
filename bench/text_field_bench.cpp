// Text-field rebuild: layout of 100 characters, plain and as markup, in a
// font whose glyphs are all present (no GL: the glyphs share one texture
// without GPU object). The time per iteration is the cost of one rebuild of
// 100 characters.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/render/native_texture.h"
#include "engine/res/font.h"
#include "engine/res/res_font.h"
#include "engine/scene/text/text_field.h"

namespace {

class BenchFont : public engine::ResFont {
public:
    BenchFont() : _font(new engine::Font()) {
        _font->init("bench", 12, 12, 15, false);
        engine::spNativeTexture texture(new engine::NativeTextureNull());
        for (int c = 32; c < 127; ++c) {
            engine::Glyph g;
            g.code = c;
            g.size = engine::Vector2(6.0f, 9.0f);
            g.offset = engine::Vector2(0.0f, -9.0f);
            g.advance = engine::Vector2(c == ' ' ? 4.0f : 7.0f, 0.0f);
            g.src = engine::RectF(0.0f, 0.0f, 0.05f, 0.1f);
            g.texture = texture;
            _font->addGlyph(g);
        }
    }
    const engine::Font* getFont(const char*, int) const override { return _font.get(); }
    void onLoad(engine::LoadResourcesContext*) override {}
    void onUnload() override {}

private:
    std::unique_ptr<engine::Font> _font;
};

// 100 visible characters of words and spaces.
const std::string kPlain =
    "The quick brown fox jumps over the lazy dog and keeps on running far away from the farm before dusk!";

// The same 100 characters, a third of them in coloured spans, with one break.
const std::string kMarkup =
    "The quick brown <div c='ff0000'>fox jumps over</div> the lazy dog<br/>and keeps on "
    "<div color='00ff00ff'>running far away from</div> the farm before dusk!!";

void rebuild(benchmark::State& state, const std::string& text, bool markup, bool breakLongWords = false) {
    BenchFont font;
    engine::intrusive_ptr<engine::TextField> field(new engine::TextField());
    field->setFont(&font);
    field->setSize(engine::Vector2(200.0f, 100.0f));
    field->setMultiline(true);
    field->setBreakLongWords(breakLongWords);
    if (markup)
        field->setHtmlText(text);
    else
        field->setText(text);
    int kerning = 0;
    for (auto _ : state) {
        // A layout setter marks the rebuild; the query performs it.
        field->setKerning(kerning ^= 1);
        benchmark::DoNotOptimize(field->getTextRect());
    }
    state.SetLabel(std::to_string(text.size()) + " characters");
}

void BM_TextFieldRebuildPlain(benchmark::State& state) { rebuild(state, kPlain, false); }
void BM_TextFieldRebuildMarkup(benchmark::State& state) { rebuild(state, kMarkup, true); }

// One word far wider than the field, kept whole (argument 0) or cut at the
// width (1): the time grows with the length, not with its square.
void BM_TextFieldRebuildLongWord(benchmark::State& state) {
    rebuild(state, std::string(size_t(state.range(0)), 'w'), false, state.range(1) != 0);
}

BENCHMARK(BM_TextFieldRebuildPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextFieldRebuildMarkup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextFieldRebuildLongWord)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
