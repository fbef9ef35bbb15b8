// The behaviour half of the gardens: the shared sway motions' update, queuing an instance's shrub
// list into the order table with a distance fade, and drawing one shrub for the order table.
#include "world/Shrubbery.h"

#include "Core/Clock.h"
#include "Core/Matrix.h"
#include "Core/MatrixMaths.h"
#include "render/Lights.h"
#include "render/MeshOrder.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/VBufferObject.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/GrassEffect.h"
#include "world/RenderEffect.h"
#include "world/WorldRenderStats.h"

// The phase moves first, so the offset belongs to the new phase. Shrubs read only the offset when
// they are drawn.
void CShrubbery::StepSway(SwayMotion& motion, float seconds) {
    motion.phase = AdvanceSwayPhase(motion.phase, motion.rate, seconds);
    motion.offset = Vec3Scale(motion.axis, SwayBend(motion.phase, motion.amplitude));
}

// The cost is fixed at sixteen steps a frame, however many shrubs share the motions.
void CShrubbery::Update() {
    const float seconds = GameFrameTime();
    for (SwayMotion& motion : s_motions) StepSway(motion, seconds);
}

void CShrubbery::DrawZone(int32_t list, CEnvInstance* instance) {
    const CShrubListNode* node = GetList(list);
    CRenderContext* context = ContextOrWorld(instance != nullptr ? instance->renderContext : nullptr);
    if (node == nullptr || context == nullptr || context->orderTable == nullptr || context->orderHeap == nullptr) {
        return;
    }
    COrderTable& table = *context->orderTable;
    COrderTableHeap& heap = *context->orderHeap;
    const CRenderCamera* camera = CRenderCamera::GetCurrent();
    // Without a camera the far distance is 0, which makes every fade below come out as 1.
    const float farDistance = camera != nullptr ? camera->GetFarDistance() : 0.0f;
    const uint32_t bucketCount = table.GetBucketCount();
    if (bucketCount == 0) return;
    CLights* lights = context->lights;
    for (int32_t i = 0; i < node->count; ++i) {
        const CShrub& shrub = node->shrubs[i];
        // A draw distance of zero or less hides the kind and also keeps the division below valid.
        if (shrub.kind == nullptr || shrub.kind->drawDistance <= 0.0f) continue;
        const int bucket = table.GetBucket(shrub.position);
        const float ratio = static_cast<float>(bucket) / static_cast<float>(bucketCount);
        if (ratio > 1.0f) continue;
        // The bucket's share of the table stands for the share of the far distance. With far 1000,
        // draw distance 500 and bucket 64 of 256, the fade is 1 - 2 * 0.25 = 0.5; from bucket 128
        // on it is 0 and the shrub is skipped.
        const float fade = 1.0f - farDistance / shrub.kind->drawDistance * ratio;
        if (fade <= 0.0f) continue;
        auto* entry = heap.AllocEntry<ShrubEntry>(ORDER_SHRUB);
        // With no entry to be had, the rest of the list is left out for this frame.
        if (entry == nullptr) return;
        // The entry points at the shrub itself, so the lists must not be replaced until the order
        // table has been drawn.
        entry->clump = &shrub;
        entry->alpha = fade;
        // The entry keeps its own copy of the light ids: the light set's list changes with the
        // next instance drawn.
        int count = 0;
        const uint8_t* ids = nullptr;
        uint8_t nonDirectional = CLights::kNone;
        // Lit shrubs take the lights chosen for the current object; the others get the single
        // non-directional light, if there is one.
        if (lights != nullptr && (shrub.flags & SHRUBF_LIT) != 0) {
            count = lights->GetObjectLightCount();
            ids = lights->GetObjectLights();
        } else if (lights != nullptr && lights->GetNonDirectionalSlot() != CLights::kNone) {
            nonDirectional = lights->GetNonDirectionalSlot();
            count = 1;
            ids = &nonDirectional;
        }
        if (count > 0) {
            entry->lights = CopyOrderLights(&heap, count, ids);
            // Leaving before the insert keeps an entry without its lights out of the table.
            if (entry->lights.count == 0) return;
        }
        // A bucket equal to the count passes the ratio test above, so it is moved to the last
        // bucket.
        table.Insert(static_cast<uint32_t>(bucket < static_cast<int>(bucketCount) ? bucket : bucketCount - 1), entry);
        ++g_WorldRenderStats.shrubsQueued;
    }
}

void CShrub::Draw(float fade) const {
    if (kind == nullptr || kind->object == nullptr) return;
    CEnvObject* object = kind->object;
    CRenderContext* context = ContextOrWorld(object->renderContext);
    CRenderDevice* device = context != nullptr ? context->device : nullptr;
    if (device == nullptr) return;
    _MATRIX m;
    m.Identity();
    // The component letters do not match the axes: z holds the heading about Y, x turns about Z
    // and y about X.
    m.RotateY(rotation.z);
    m.RotateZ(rotation.x);
    m.RotateX(rotation.y);
    m.ScaleUniform(scale);
    m.SetTranslation(position);
    const SwayMotion& motion = CShrubbery::GetSwayMotion(static_cast<int>(flags & SHRUBF_MOTION));
    RenderEffect effect;
    effect.kind = kRenderEffectFade;
    // The order table is drawing this shrub's entry: its mesh is drawn now, not filed again.
    effect.flags = RenderEffect::DRAW_AT_ONCE;
    // The fade replaces the tint's own alpha: 0.5 gives 127, the top byte 7F.
    const uint32_t alpha = static_cast<uint32_t>(static_cast<int>(fade * 255.0f)) & 0xFFu;
    effect.colour = (motion.tint & 0x00FFFFFFu) | (alpha << 24);
    if ((flags & SHRUBF_SWAYS) != 0) {
        FVEC3 v;
        m.TransformNormal(motion.offset, v);
        _MATRIX shear;
        shear.Identity();
        // Each vertex shifts sideways in proportion to its height, so the foot at height 0 stays
        // put while a point at height 2 with v.x 0.1 moves by 0.2. The shear is the left factor of
        // the product, so it acts before the shrub is turned and placed.
        shear._21 = v.x;
        shear._23 = v.z;
        _MATRIX world;
        MatrixMultiply(world, shear, m);
        device->SetWorldMatrix(world);
    } else {
        device->SetWorldMatrix(m);
    }
    device->SetAlphaTest(1, 1);
    if (object->mesh != nullptr) object->mesh->Draw(nullptr, &effect, nullptr);
}

void CShrubbery::FillOrderDraw(COrderTableHooks& hooks) {
    // The cast relies on DrawZone having stored a CShrub in the entry's clump pointer.
    hooks.drawShrub = [](const void* clump, float alpha) {
        if (clump != nullptr) static_cast<const CShrub*>(clump)->Draw(alpha);
    };
}

void UpdateShrubbery() { CShrubbery::Update(); }
