// A mesh part filed in the order table keeps the lights it was filed with: the light set's list
// belongs to whatever object is drawn next, and the table draws long after.
#include <gtest/gtest.h>

#include "Core/MemTrack.h"
#include "render/Lights.h"
#include "render/MeshOrder.h"
#include "render/OrderTableHeap.h"
#include "render/RenderContext.h"

#include <memory>

namespace meshorderlightstest {

TEST(MeshOrderLightsTest, FiledLightsAreACopyAndAFullHeapGivesNone) {
    CLights lights(8, 0);
    lights.CreateStandardLights();
    const int lampA = lights.AddPointLight(FVEC3{0, 0, 0}, CColour(1, 1, 1, 1), CColour(), 500.0f, "A", CLights::kNone);
    const int lampB = lights.AddPointLight(FVEC3{9, 0, 0}, CColour(1, 1, 1, 1), CColour(), 500.0f, "B", CLights::kNone);
    COrderTableHeap heap(4);
    ASSERT_EQ(heap.AllocPool(nullptr), 1);
    RenderObjects objects;
    objects.lights = &lights;
    objects.orderHeap = &heap;
    MEM_OWNER("MeshOrderLightsTest", "context");
    auto context = std::make_unique<CRenderContext>(objects);

    lights.DisableObjectLights();
    lights.EnableObjectLight(lampA);
    const OrderLightList first = MeshCurrentLights(context.get());
    lights.DisableObjectLights();
    lights.EnableObjectLight(lampB);
    lights.EnableObjectLight(lights.GetSunSlot());
    const OrderLightList second = MeshCurrentLights(context.get());
    ASSERT_EQ(first.count, 1);
    EXPECT_EQ(first.ids[0], lampA) << "the first part is still lit by its own lamp";
    ASSERT_EQ(second.count, 2);
    EXPECT_EQ(second.ids[0], lampB);

    // With the heap used up the entry goes without lights rather than borrowing the list.
    while (heap.Alloc(1, 1) != nullptr) {
    }
    EXPECT_EQ(MeshCurrentLights(context.get()).count, 0);
    objects.orderHeap = nullptr;
    MEM_OWNER("MeshOrderLightsTest", "context");
    EXPECT_EQ(MeshCurrentLights(std::make_unique<CRenderContext>(objects).get()).count, 0);
}

}  // namespace meshorderlightstest
