// Model exports of a draped terrain: a 1,000,000-triangle grid scene carrying a 1024 x 1024
// picture with turned (object-linear) coordinates, as the overlay gives a rotated alignment,
// written as .glb in memory; and the corner coordinates alone. Then the terrain conversion's own
// scene (a smooth one-colour surface on a flat base) at budgets of 100 K and 1000 K triangles,
// draped the same way, written as .glb, .ply and .obj.
#include "SceneBenchGrid.h"
#include "WriteBench.h"
#include "gl/GLTextureCoords.h"
#include "scenefiles/ModelExport.h"
#include "terrain/KVMesh.h"
#include "terrain/KVOpenGL.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

kv::TBitmap BenchPicture()
{
    kv::TBitmap picture(1024, 1024, kv::pf24bit);
    for (int32_t y = 0; y < picture.Height(); ++y)
        for (int32_t x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y, kv::TColor((x ^ y) & 0xFF) | kv::TColor(x & 0xFF) << 8);
    return picture;
}

// The picture over the mesh by object-linear planes turned by about 37 degrees, `scale` picture
// widths per scene unit.
void Drape(kv::TGLMesh& mesh, double scale)
{
    kv::TGLObjectTexture& texture = *mesh.Texture;
    texture.LoadFromBitmap(BenchPicture());
    texture.TextureMode = kv::tmGenerated;
    texture.AutoTextureMap = kv::amObjectLinear;
    texture.SetSPlane(kv::MakeFloat4(0.8 * scale, 0, 0.6 * scale, 0.5));
    texture.SetTPlane(kv::MakeFloat4(-0.6 * scale, 0, 0.8 * scale, 0.5));
    texture.Enabled = true;
}

const kv::TGLBaseFrame& DrapedScene()
{
    static const auto scene = [] {
        auto base = kv::bench::GridScene(500, 1000);
        Drape(*base->Meshes().Mesh(0), 1e-4);
        return base;
    }();
    return *scene;
}

void BM_CornerTexCoords(benchmark::State& state)
{
    const kv::TGLMesh& mesh = *DrapedScene().Meshes().Mesh(0);
    for (auto _ : state) {
        const std::vector<kv::Vector2D> coords = kv::CornerTexCoords(mesh);
        benchmark::DoNotOptimize(coords.data());
    }
    state.SetItemsProcessed(state.iterations() * 3 * mesh.FaceCount());
}
BENCHMARK(BM_CornerTexCoords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GLBDrapedModel(benchmark::State& state)
{
    kv::bench::MeasureWrite(state, [] { return kv::GLBModelData(DrapedScene()); });
}
BENCHMARK(BM_GLBDrapedModel)->Unit(benchmark::kMillisecond)->Iterations(3);

// The conversion of a rolling 1500 x 1500 grid at a budget of `budgetK` K triangles, draped.
const kv::TGLBaseFrame& TerrainScene(int32_t budgetK)
{
    static std::map<int32_t, std::unique_ptr<kv::TGLBaseFrame>> scenes;
    std::unique_ptr<kv::TGLBaseFrame>& scene = scenes[budgetK];
    if (scene)
        return *scene;
    static const std::unique_ptr<kv::TTopoGrid> grid = [] {
        auto g = std::make_unique<kv::TTopoGrid>();
        for (int32_t c = 0; c < kv::TopoCapacity; ++c)
            for (int32_t r = 0; r < kv::TopoCapacity; ++r)
                g->Set(c, r, 800 + 300 * std::sin(c * 0.011) * std::cos(r * 0.007) + 20 * std::sin(c * 0.2 + r * 0.13));
        g->SetSize(kv::TopoCapacity, kv::TopoCapacity);
        return g;
    }();
    scene = std::make_unique<kv::TGLBaseFrame>();
    const kv::TTerrainObjects objects = kv::CreateTerrainObjects(*scene);
    kv::TTerrainSource source;
    source.Grid = grid.get();
    source.EastSpacing = 30;
    source.NorthSpacing = 30;
    kv::TTerrainSettings settings;
    settings.BudgetK = budgetK;
    kv::ConvertTerrain(source, settings, *objects.Terrain, *objects.Base);
    objects.Terrain->SetColor(0xFFFFFF);
    Drape(*objects.Terrain, 1.0 / 45000);
    return *scene;
}

template <class TWriter> void WriteTerrain(benchmark::State& state, TWriter writer)
{
    const kv::TGLBaseFrame& scene = TerrainScene(int32_t(state.range(0)));
    kv::bench::MeasureWrite(state, [&] { return writer(scene); });
    const double triangles = double(scene.Meshes().TriangleCount());
    state.counters["triangles"] = triangles;
    state.counters["B/triangle"] = state.counters["MB"] * 1e6 / triangles;
}

void BM_GLBTerrain(benchmark::State& state)
{
    WriteTerrain(state, [](const kv::TGLBaseFrame& scene) { return kv::GLBModelData(scene); });
}
BENCHMARK(BM_GLBTerrain)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PLYTerrain(benchmark::State& state)
{
    WriteTerrain(state, [](const kv::TGLBaseFrame& scene) { return kv::PLYModelData(scene); });
}
BENCHMARK(BM_PLYTerrain)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OBJTerrain(benchmark::State& state)
{
    WriteTerrain(state, [](const kv::TGLBaseFrame& scene) { return kv::OBJModelText(scene, "model.mtl"); });
}
BENCHMARK(BM_OBJTerrain)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
