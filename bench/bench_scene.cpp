// The scene renderer's per-frame work: laying out and drawing a 2,000-character page of text,
// and filling, drawing and clearing an order table of 10,000 entries. Drawing goes through the
// render device to the null graphics device with its trace switched off, so the figures are the
// renderer's own work plus the layer's checks, without any driver.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/NullGfx.h"
#include "render/Lights.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/SpriteRender.h"
#include "render/TextRender.h"
#include "render/TextureManager.h"

namespace {

// Each benchmark builds its own Scene and its data before the timed loop, so set-up is not
// counted. The text benchmarks send one fixed page through the scene's text renderer, which takes
// its glyphs from a sprite sheet made up in memory. The order table benchmarks take entries from a
// heap, ask the table for the bucket of a position and insert the entry there. Rates are given in
// characters or entries, so the item counts must match the page's length and kEntries.
constexpr int kGlyphs = 199;
constexpr int kEntries = 10000;

// A render device on the null graphics device, a camera, and a font sheet of 199 glyphs of
// varying widths with a kerning table.
struct Scene {
    // Members are destroyed in reverse order, so the sprites go before the textures, camera and
    // device they were given pointers to. Keep this order when adding members.
    CRenderDevice device;
    std::unique_ptr<CRenderCamera> camera;
    CTextureManager textures;
    std::unique_ptr<CSpriteRender> sprites;
    CTextRender text{CTextRender::StandardGlyphTable(), 256, 256};

    Scene()
    {
        device.CreateWith(new plat::NullGfxObject(plat::DefaultNullGfxConfig(), nullptr), nullptr, nullptr, nullptr, 0);
        // The cast holds because the device was made by the NullGfxObject passed in just above.
        static_cast<plat::NullGfxDevice*>(device.GetGfxDevice())->SetTraceSink(nullptr);
        camera = std::make_unique<CRenderCamera>();
        // The order table entries have z from 0 to 9999, just inside this distance.
        camera->SetFarDistance(10000.0f);
        camera->MakeCurrent();
        sprites = std::make_unique<CSpriteRender>(&device, camera.get(), &textures);
        // A header of 284 bytes, then 272 bytes a glyph (2 + 256 + 7 x 2), 54,412 in all for 199
        // glyphs.
        std::vector<uint8_t> sheet(284, 0);
        // Appends 16 bits, low byte first.
        auto u16 = [&](uint32_t v) {
            sheet.push_back(static_cast<uint8_t>(v & 0xFF));
            sheet.push_back(static_cast<uint8_t>(v >> 8));
        };
        for (int g = 0; g < kGlyphs; ++g) {
            u16(0);
            sheet.insert(sheet.end(), 256, 0);
            // The glyphs sit on a grid of 25 columns, 10 apart across and 17 down, with widths
            // from 6 to 10, so neighbours never overlap. Glyph 27 gets 20, 17 and width 8. The
            // mask turns -13 into its 16-bit form, 0xFFF3.
            for (uint32_t v : {static_cast<uint32_t>(g % 25 * 10), static_cast<uint32_t>(g / 25 * 17),
                               static_cast<uint32_t>(6 + g % 5), 17u, 0u, static_cast<uint32_t>(-13) & 0xFFFF, 0u}) {
                u16(v);
            }
        }
        sheet[4] = 2;
        // One byte is enough for the count while kGlyphs stays below 256; the same goes for the
        // kerning table's first byte.
        sheet[6] = kGlyphs;
        sheet[10] = 1;
        sheet[12] = 'F';
        sprites->ReadFromMemory(sheet.data(), static_cast<uint32_t>(sheet.size()), "", 0);
        text.SetUp(sprites.get(), 0, 255, 8, 0);
        // Two leading bytes and one byte for each ordered pair of glyphs: 2 + 199 x 199 = 39,603.
        std::vector<uint8_t> kerning(2 + kGlyphs * kGlyphs, 8);
        kerning[0] = kGlyphs;
        text.LoadKerningFromMemory(kerning.data(), static_cast<uint32_t>(kerning.size()));
    }
};

std::u16string Page()
{
    const char16_t* words[] = {u"the ", u"night ", u"guard ", u"walked ", u"slowly ", u"past ", u"a ", u"lamp, ",
                               u"whistling ", u"softly. "};
    std::u16string page;
    // 7 and 10 share no factor, so the step visits all ten words before repeating, every 61
    // characters. The loop stops at 2,004 characters and the resize cuts the last word to "soft",
    // which keeps the length at exactly 2,000.
    for (int i = 0; page.size() < 2000; ++i) page += words[(i * 7) % 10];
    page.resize(2000);
    return page;
}

void BM_TextLayoutPage(benchmark::State& state)
{
    Scene scene;
    const std::u16string page = Page();
    const TextRectangle rect{0, 0, 640, 2000};
    TextRectangle out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            scene.text.PrintFormatted(page.c_str(), &rect, 0x13, 0, 1, &out, 0, nullptr, -1));
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_TextLayoutPage);

// The call differs from the one in BM_TextLayoutPage just by its null output rectangle.
void BM_TextDrawPage(benchmark::State& state)
{
    Scene scene;
    const std::u16string page = Page();
    const TextRectangle rect{0, 0, 640, 2000};
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.text.PrintFormatted(page.c_str(), &rect, 0x13, 0, 1, nullptr, 0, nullptr, -1));
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_TextDrawPage);

void BM_TextWrappedPage(benchmark::State& state)
{
    Scene scene;
    const std::u16string page = Page();
    const TextRectangle rect{0, 0, 640, 2000};
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.text.PrintWrapped(page.c_str(), &rect, 0, 1, 1, 100000));
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_TextWrappedPage);

// Fills the table with sprite entries spread over the depth range, then clears it.
void BM_OrderTableFill10000(benchmark::State& state)
{
    Scene scene;
    CLights lights(8, 0);
    COrderTable table(1000, &scene.device, scene.camera.get(), &lights);
    table.AllocBuckets(nullptr);
    COrderTableHeap heap(kEntries);
    heap.AllocPool(nullptr);
    for (auto _ : state) {
        // The pool is sized for one pass, so it must be reset before the next. The table is
        // cleared along with it, before any allocation, because its entries from the last pass lie
        // in the memory about to be handed out again.
        heap.Reset();
        table.Clear();
        for (int i = 0; i < kEntries; ++i) {
            SpriteEntry* entry = heap.AllocEntry<SpriteEntry>(ORDER_SPRITE);
            entry->position = FVEC3{static_cast<float>(i % 100), 0.0f, static_cast<float>(i)};
            const int bucket = table.GetBucket(entry->position);
            table.Insert(static_cast<uint32_t>(bucket), entry);
        }
        // Makes the compiler treat the filled entries as read, so the writes can't be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_OrderTableFill10000);

// Draws 10,000 camera-facing sprites from the table: state changes, billboard matrices and
// one draw each.
void BM_OrderTableRender10000(benchmark::State& state)
{
    Scene scene;
    CLights lights(8, 0);
    COrderTable table(1000, &scene.device, scene.camera.get(), &lights);
    table.AllocBuckets(nullptr);
    COrderTableHeap heap(kEntries);
    heap.AllocPool(nullptr);
    for (int i = 0; i < kEntries; ++i) {
        // Odd entries are ORDER_SPRITE and even ones ORDER_SPRITE_NO_DEPTH, so both kinds are
        // drawn in equal numbers.
        SpriteEntry* entry = heap.AllocEntry<SpriteEntry>(i % 2 ? ORDER_SPRITE : ORDER_SPRITE_NO_DEPTH);
        entry->sprites = scene.sprites.get();
        // Wraps within the sheet's 199 glyphs: entry 200 uses sprite 1.
        entry->sprite = i % kGlyphs;
        entry->shaderMode = 3;
        entry->position = FVEC3{static_cast<float>(i % 100), 0.0f, static_cast<float>(i)};
        entry->colour = 0x80FFFFFF;
        table.Insert(static_cast<uint32_t>(table.GetBucket(entry->position)), entry);
    }
    // Nothing is refilled between iterations; the item count relies on Render leaving the entries
    // in the table.
    for (auto _ : state) table.Render();
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_OrderTableRender10000);

}  // namespace

BENCHMARK_MAIN();
