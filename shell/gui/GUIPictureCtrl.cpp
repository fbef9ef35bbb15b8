/*
 * Draws, for each state, either a sprite centred in the control or a texture page tiled over it;
 * GUI_STATE_TEXTURE in the state's flags decides which, and with it which fields of PictureState
 * count. The setters and the loader therefore change flag and pointers together. DrawableSprite is
 * the common gate for sprite states, used by drawing and measuring alike. The measured content
 * size in turn sets the least width and height the control accepts.
 */
#include "shell/gui/GUIPictureCtrl.h"

#include <algorithm>

#include "Core/ByteStream.h"
#include "Core/VectorUtil.h"
#include "render/TexturePage.h"
#include "shell/gui/GUILoadContext.h"
#include "shell/gui/GUIRenderer.h"
#include "shell/gui/GUISpriteManager.h"
#include "shell/gui/GUISpriteSet.h"
#include "shell/gui/GUISpriteSheet.h"
#include "shell/gui/GUITextureTable.h"

namespace {

constexpr int kShaderModeSprite = 3;

}  // namespace

CGUIPictureCtrl::CGUIPictureCtrl(int32_t type) : CGUIBaseCtrl(type) { ResetPictureFields(); }

void CGUIPictureCtrl::ResetPictureFields() {
    for (int i = 0; i < kGUIStateCount; ++i) {
        // With both flags cleared each state is an unrotated sprite state again, which matches the
        // empty PictureState below.
        m_states[i].flags = static_cast<uint16_t>(m_states[i].flags & ~(GUI_STATE_ROTATED | GUI_STATE_TEXTURE));
        m_pictures[i] = PictureState{};
    }
}

void CGUIPictureCtrl::Reset() {
    // The base goes first, because the picture fields include bits in the flags that the base
    // class holds.
    CGUIBaseCtrl::Reset();
    ResetPictureFields();
}

int CGUIPictureCtrl::UsesSpriteSet(const CGUISpriteSet* set) const {
    for (int i = 0; i < kGUIStateCount; ++i) {
        // Texture states do not count, and a null set matches nothing.
        if (!(m_states[i].flags & GUI_STATE_TEXTURE) && set && m_pictures[i].spriteSet == set) return 1;
    }
    return 0;
}

void CGUIPictureCtrl::ReplaceSpriteSet(CGUISpriteSet* oldSet, CGUISpriteSet* newSet) {
    for (int i = 0; i < kGUIStateCount; ++i) {
        PictureState& picture = m_pictures[i];
        if ((m_states[i].flags & GUI_STATE_TEXTURE) || picture.spriteSet != oldSet) continue;
        // Sheets keep only the name hashes of their sprites: the sprite of the same name in the
        // new set is found by hash, and a sprite without a match keeps its index.
        const CGUISpriteSheet* oldSheet = oldSet ? oldSet->GetSheet() : nullptr;
        const CGUISpriteSheet* newSheet = newSet ? newSet->GetSheet() : nullptr;
        int32_t sprite = picture.sprite;
        // The index may come straight from a file, so it is checked against the old sheet before
        // its hash is read. If sprite 4 of the old sheet has the same hash as sprite 7 of the new
        // one, the state moves to 7. A hash of 0 is never searched for and the index stays.
        if (oldSheet && newSheet && sprite >= 0 && sprite < oldSheet->GetSpriteCount()) {
            const uint32_t hash = oldSheet->GetNameHash(sprite);
            for (int j = 0; hash != 0 && j < newSheet->GetSpriteCount(); ++j) {
                if (newSheet->GetNameHash(j) == hash) {
                    sprite = j;
                    break;
                }
            }
        }
        picture.spriteSet = newSet;
        picture.texture = nullptr;
        picture.sprite = sprite;
    }
}

void CGUIPictureCtrl::SetStateSprite(int32_t sprite, int32_t state) {
    if (IsValidState(state)) m_pictures[state].sprite = sprite;
}

void CGUIPictureCtrl::SetSprite(int32_t sprite) {
    for (int i = 0; i < kGUIStateCount; ++i) SetStateSprite(sprite, i);
}

CTexturePage* CGUIPictureCtrl::GetStateTexture(int32_t state) const {
    return IsValidState(state) ? m_pictures[state].texture : nullptr;
}

// A result of 0 or more promises a set, a sheet and an index within the set, so callers use all
// three without further tests. A texture state gives -1.
int CGUIPictureCtrl::DrawableSprite(int32_t state) const {
    if (!IsValidState(state) || (m_states[state].flags & GUI_STATE_TEXTURE)) return -1;
    const PictureState& picture = m_pictures[state];
    if (!picture.spriteSet || !picture.spriteSet->GetSheet()) return -1;
    if (picture.sprite < 0 || picture.sprite >= picture.spriteSet->GetSpriteCount()) return -1;
    return picture.sprite;
}

float CGUIPictureCtrl::GetStateSpriteWidth(int32_t state) const {
    const int sprite = DrawableSprite(state);
    if (sprite < 0) return 0.0f;
    // Scales are percentages: a sprite 64 wide at scaleX 50 measures 32.
    return m_pictures[state].spriteSet->GetSheet()->GetWidth(sprite) * m_states[state].scaleX * 0.01f;
}

float CGUIPictureCtrl::GetStateSpriteHeight(int32_t state) const {
    const int sprite = DrawableSprite(state);
    if (sprite < 0) return 0.0f;
    return m_pictures[state].spriteSet->GetSheet()->GetHeight(sprite) * m_states[state].scaleY * 0.01f;
}

void CGUIPictureCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    if (!IsValidState(state) || !g_pGUIRenderer) return;
    const StateData& look = m_states[state];
    const PictureState& picture = m_pictures[state];
    if (!(look.flags & GUI_STATE_TEXTURE)) {
        const int sprite = DrawableSprite(state);
        if (sprite < 0) return;
        CGUISpriteSheet* sheet = picture.spriteSet->GetSheet();
        g_pGUIRenderer->SetFiltering((look.flags & GUI_STATE_FILTERED) ? 1 : 0);
        g_pGUIRenderer->SetShaderMode(kShaderModeSprite);
        // Set before the sheet is asked for the sprite's size below; the offsets are scaled by
        // hand in the same sums.
        sheet->SetScaleXY(look.scaleX, look.scaleY, 1);
        sheet->SetColour(look.colour);
        FVEC2 point;
        // In a control 100 wide, a sprite width of 40 leaves 30 on each side; an offset of 5 at
        // scale 100 is then taken off, giving x + 25.
        point.x = x + (width - sheet->GetSpriteWidth(sprite)) * 0.5f - sheet->GetXOffset(sprite) * look.scaleX * 0.01f;
        point.y = y + (height - sheet->GetSpriteHeight(sprite)) * 0.5f - sheet->GetYOffset(sprite) * look.scaleY * 0.01f;
        if (look.flags & GUI_STATE_ROTATED) {
            FVEC2 centre;
            centre.x = x + width * 0.5f;
            centre.y = y + height * 0.5f;
            // The position is turned about the control's centre, from a copy so that input and
            // output stay apart. DrawRotatedAt then turns the sprite itself by the same angle.
            const FVEC2 source = point;
            Rotate2DPointsAbout(&source, &point, &centre, look.angle, 1);
        }
        sheet->DrawRotatedAt(sprite, static_cast<int>(point.x), static_cast<int>(point.y), look.angle);
        return;
    }
    CTexturePage* page = picture.texture;
    if (!page) return;
    const float pageWidth = static_cast<float>(page->width);
    const float pageHeight = static_cast<float>(page->height);
    float originX = x, originY = y;
    // The anchor picks the point the tiling starts from: the right edge for 1, the bottom for 2,
    // both for 3, the middle for 4 and the top left corner otherwise. For anchor 4, a control 200
    // wide and a page 64 wide give x + 100 - 32, that is x + 68.
    switch (picture.anchor) {
    case 1: originX = x + width; break;
    case 2: originY = y + height; break;
    case 3: originX = x + width; originY = y + height; break;
    case 4:
        originX = x + width * 0.5f - pageWidth * 0.5f;
        originY = y + height * 0.5f - pageHeight * 0.5f;
        break;
    default: break;
    }
    const bool rotated = (look.flags & GUI_STATE_ROTATED) != 0;
    // A rotated state turns about the control's centre, any other has its pivot at the top left
    // corner.
    const float pivotX = rotated ? x + width * 0.5f : x;
    const float pivotY = rotated ? y + height * 0.5f : y;
    // Both setters return the value they replace, which is put back after the draw so that later
    // drawing is not affected.
    const int blend = g_pGUIRenderer->SetAlphaBlend(1);
    const int mode = g_pGUIRenderer->SetShaderMode(kShaderModeSprite);
    g_pGUIRenderer->DrawTiledTexture(page, x, y, width, height, look.colour, originX, originY, pivotX, pivotY,
                                     look.angle, look.scaleX * 0.01f, look.scaleY * 0.01f);
    g_pGUIRenderer->SetShaderMode(mode);
    g_pGUIRenderer->SetAlphaBlend(blend);
}

void CGUIPictureCtrl::GetContentSize(float& width, float& height) const {
    width = height = 0.0f;
    for (int i = 0; i < kGUIStateCount; ++i) {
        // States that are not present do not enlarge the control, even if they hold a picture.
        if (!(m_states[i].flags & GUI_STATE_PRESENT)) continue;
        if (m_states[i].flags & GUI_STATE_TEXTURE) {
            const CTexturePage* page = m_pictures[i].texture;
            if (!page) continue;
            // The page's shorter side serves for both directions, since a page can be tiled: one
            // of 256 by 64 asks for just 64 by 64.
            const float side = static_cast<float>(std::min(page->width, page->height));
            width = std::max(width, side);
            height = std::max(height, side);
        } else {
            width = std::max(width, GetStateSpriteWidth(i));
            height = std::max(height, GetStateSpriteHeight(i));
        }
    }
}

void CGUIPictureCtrl::SetWidth(float width) {
    float contentWidth = 0.0f, contentHeight = 0.0f;
    GetContentSize(contentWidth, contentHeight);
    // With content 64 wide, a request for 40 gives 64. The content is measured at this call only,
    // so a wider sprite set later does not widen the control by itself.
    CGUIBaseCtrl::SetWidth(std::max(width, contentWidth));
}

void CGUIPictureCtrl::SetHeight(float height) {
    float contentWidth = 0.0f, contentHeight = 0.0f;
    GetContentSize(contentWidth, contentHeight);
    CGUIBaseCtrl::SetHeight(std::max(height, contentHeight));
}

bool CGUIPictureCtrl::Load(ByteReader& reader, const CGUILoadContext& context) {
    if (!LoadCommon(reader, context)) return false;
    // The common block comes first in the file, and the texture flag must be settled before the
    // picture block, whose layout depends on it.
    Place(context);
    return LoadPictureStates(reader, context);
}

bool CGUIPictureCtrl::LoadPictureStates(ByteReader& reader, const CGUILoadContext& context) {
    const uint16_t v = context.version;
    const uint32_t count = reader.U32();
    if (reader.Failed() || count > kGUIStateCount) return false;
    for (uint32_t i = 0; i < count; ++i) {
        StateData& look = m_states[i];
        PictureState& picture = m_pictures[i];
        char name[kGUINameSize];
        // From version 15 a texture state stores a single texture name; in all other cases a
        // sprite set name is followed by a sprite entry.
        if ((look.flags & GUI_STATE_TEXTURE) && v >= 15) {
            if (!GUIReadString(reader, name, sizeof name)) return false;
            if (name[0] && context.textureTable) {
                const int slot = context.textureTable->FindByName(name);
                // A name missing from the table leaves the state's texture as it was.
                if (slot >= 0) {
                    look.flags |= GUI_STATE_TEXTURE;
                    picture.texture = context.textureTable->Get(slot);
                    picture.sprite = 0;
                }
            }
        } else {
            if (!GUIReadString(reader, name, sizeof name)) return false;
            // An empty name keeps the current set, but the sprite entry still follows and has to
            // be read.
            if (name[0]) {
                look.flags = static_cast<uint16_t>(look.flags & ~GUI_STATE_TEXTURE);
                picture.spriteSet = context.spriteManager ? context.spriteManager->FindByName(name) : nullptr;
                picture.texture = nullptr;
                picture.sprite = 0;
            }
            const uint32_t spriteNameLength = reader.U32();
            if (reader.Failed()) return false;
            if (spriteNameLength > 0) {
                // From version 6 the index lies between the length of the sprite's name and its
                // bytes, so GUISkipString cannot step over the entry. Older files have no index
                // and get sprite 0.
                const uint32_t index = v >= 6 ? reader.U32() : 0;
                if (!reader.Skip(spriteNameLength)) return false;
                // Not checked against the set here: an index of 0xFFFFFFFF becomes -1, and
                // DrawableSprite turns away that or one past the end.
                picture.sprite = static_cast<int32_t>(index);
            }
        }
        if (v >= 14) picture.anchor = reader.U8();
        // Up to version 12 the rotation flag is a 32-bit value at this place; for later files the
        // flag stays as it already is.
        if (v <= 12) {
            if (reader.U32()) look.flags |= GUI_STATE_ROTATED;
            else look.flags = static_cast<uint16_t>(look.flags & ~GUI_STATE_ROTATED);
        }
    }
    return reader.Ok();
}
