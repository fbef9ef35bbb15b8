// Materials shared by value, the "MATL" section, surface-property files of versions 3 to 5 with
// debris and sound banks, the decal table, and the debris thrown from a surface.
#include <gtest/gtest.h>

#include "EvoWriter.h"
#include "FileTestSupport.h"

#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "render/MaterialManager.h"
#include "render/SurfaceDebris.h"
#include "render/SurfaceManager.h"
#include "render/TextureManager.h"
#include "ParticleTestSupport.h"
#include "world/ParticleManager.h"

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

using filetest::FileLayerTest;
using filetest::ReportCatcher;

// Feeds values, binary sections and text files to the material and surface managers and checks the
// records that result. Materials are matched by value, whether requested directly or read from a
// section, so duplicates do not raise the count. Surface lines become records whose position in
// the file is the number used to look up surfaces and their decals. Sprite names must be set
// before a surface file is read, because debris lines are resolved while reading. The last test
// skips the files, fills in a debris record by hand and inspects the particles it spawns.
TEST(MaterialManagerTest, RequestsWithinToleranceShareAMaterial)
{
    CMaterialManager materials;
    // A new manager already holds opaque white as material 0, so the two materials added below
    // bring the count to 3.
    ASSERT_EQ(materials.Count(), 1);
    const CMaterial* white = materials.GetMaterial(0);
    ASSERT_NE(white, nullptr);
    EXPECT_FLOAT_EQ(white->colour[0], 1.0f);
    EXPECT_FLOAT_EQ(white->material->diffuse.a, 1.0f);

    const float colour[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    const float specular[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    const float emissive[4] = {0, 0, 0, 0};
    CMaterial* first = materials.AddMaterial(colour, specular, 8.0f, emissive);
    // The tolerance lies between these two offsets: 1e-6 is shared, 1e-5 is not. Printed with six
    // decimals, this value already differs from 0.5, so the match cannot come from comparing the
    // text keys.
    float near[4] = {0.5f + 1e-6f, 0.25f, 0.125f, 1.0f};
    EXPECT_EQ(materials.AddMaterial(near, specular, 8.0f, emissive), first);
    float far[4] = {0.5f + 1e-5f, 0.25f, 0.125f, 1.0f};
    CMaterial* second = materials.AddMaterial(far, specular, 8.0f, emissive);
    EXPECT_NE(second, first);
    EXPECT_EQ(materials.Count(), 3);
    EXPECT_EQ(materials.GetMaterial(3), nullptr);

    // The key is the hash of the values printed as text.
    char text[512];
    // Thirteen numbers without separators, in the order colour, specular, power, emissive. A
    // change of order or precision gives another key, and lookups by key would miss.
    std::snprintf(text, sizeof text, "%f%f%f%f%f%f%f%f%f%f%f%f%f", 0.5f, 0.25f, 0.125f, 1.0f, 0.1f, 0.1f, 0.1f, 1.0f,
                  8.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(first->key, CalcHashNoCase(text));
    EXPECT_EQ(materials.FindMaterialByKey(first->key), first);
    // The colour also fills the ambient part, so its green of 0.25 turns up here.
    EXPECT_FLOAT_EQ(first->material->ambient.g, 0.25f);
    EXPECT_FLOAT_EQ(first->material->power, 8.0f);
}

TEST_F(FileLayerTest, MaterialListSectionRegistersEachAndRefusesOtherTags)
{
    evo::MaterialSpec red;
    // A default spec is white, so clearing green and blue leaves red.
    red.colour[1] = red.colour[2] = 0.0f;
    ByteWriter w;
    evo::WriteMaterialList(w, {red, red, evo::MaterialSpec{}});
    CMaterialManager materials;
    {
        evo::SectionFile file(w.Buffer());
        // The result is 1 for success, not a number of materials: the section holds three entries.
        EXPECT_EQ(materials.ReadMaterialList(file.handle()), 1);
    }
    EXPECT_EQ(materials.Count(), 2);  // red is new; white is material 0 already

    ReportCatcher reports;
    {
        ByteWriter bad;
        // A well-formed list under another tag, so the refusal comes from the tag and not from
        // damaged data.
        evo::WriteTextureList(bad, {"a"});
        evo::SectionFile file(bad.Buffer());
        EXPECT_EQ(materials.ReadMaterialList(file.handle()), 0);
        EXPECT_TRUE(reports.Contains("MATL section not found in .EVO file"));
    }

    // A count larger than the file is refused before anything is read.
    ByteWriter huge;
    evo::Tag(huge, "MATL");
    // Nothing follows the count, so a reader that trusted it would run past the end of the buffer.
    huge.U32(100000000);
    evo::SectionFile hugeFile(huge.Buffer(), "huge.evo");
    EXPECT_EQ(materials.ReadMaterialList(hugeFile.handle()), 0);
}

// Pairs of number and name, closed by a null name. The jump to 7 shows that the stored number is
// returned and not the place in the table, where IMAGE_SPARK would be 2.
const KeywordEntry kSprites[] = {{0, "IMAGE_DIRT0"}, {1, "IMAGE_DIRT1"}, {7, "IMAGE_SPARK"}, {0, nullptr}};

class SurfaceFileTest : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        surfaces_.SetSpriteNames(kSprites);
    }
    int Read(const std::string& text)
    {
        // Read takes the address of a cursor, so it gets a local one and the caller's string stays
        // as it was.
        const char* cursor = text.c_str();
        return surfaces_.Read(&cursor);
    }
    CSurfaceManager surfaces_;
};

TEST_F(SurfaceFileTest, EveryVersionReadsItsFields)
{
    struct Case {
        int version;
        std::string line;
        uint32_t words[5];
        const char* soundBank;
    };
    // Version 3 has one word after the first hexadecimal field, and the other four are expected as
    // 0xFFFFFFFF. Versions 4 and 5 give all five, and version 5 puts the sound bank between the
    // flags and the ten values. The words are hexadecimal, so 22 becomes 0x22, while the 16
    // further on is decimal.
    const Case cases[] = {
        {3, "stone 0000ABCD 00000011 0.25 16 2 1 2 3 4 5 6 7 8 9 10",
         {0x11, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, ""},
        {4, "stone 0 00000011 22 33 44 55 0.25 16 2 1 2 3 4 5 6 7 8 9 10", {0x11, 0x22, 0x33, 0x44, 0x55}, ""},
        {5, "stone 0 00000011 22 33 44 55 0.25 16 2 Stone.sbk 1 2 3 4 5 6 7 8 9 10",
         {0x11, 0x22, 0x33, 0x44, 0x55}, "Stone.sbk"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Read("SURFACES " + std::to_string(c.version) + "\n1\n" + c.line + "\n"), 1);
        // The same manager reads all three files, so a count of 1 means that a new file replaces
        // the old records.
        ASSERT_EQ(surfaces_.Count(), 1) << c.version;
        const _SURFACEPROP* s = surfaces_.GetSurface(0);
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(s->words[i], c.words[i]) << c.version << " word " << i;
        EXPECT_FLOAT_EQ(s->floatValue, 0.25f);
        EXPECT_EQ(s->intValue, 16);
        EXPECT_EQ(s->flags, 2u);
        EXPECT_EQ(s->values[0], 1);
        EXPECT_EQ(s->values[9], 10);
        EXPECT_STREQ(s->soundBank, c.soundBank);
        // intValue 0x10 gives 0x4; flags 0x2 gives 0x2 (no 0x40: the float value is not 0).
        EXPECT_EQ(s->derivedFlags, 0x2u | 0x4u);
    }
}

TEST_F(SurfaceFileTest, DebrisIsReadWithSpriteNamesAndMissingNamesGiveMinusOne)
{
    // Flags of 1026 contain 0x400, which announces the debris block; wood has flags 0 and ends
    // after its values. The block is a variant count, pairs of sprite name and colour, then flags,
    // largest and smallest count, fast and slow speed, largest and smallest size.
    const std::string text =
        "SURFACES 5 2\n"
        "dirt 0 1 2 3 4 5 0.0 4 1026 Dirt.sbk 0 0 0 0 0 0 0 0 0 0 "
        "3 IMAGE_DIRT1 -16777216 IMAGE_SPARK -1 IMAGE_NOPE 255 2 5 2 9.5 1.5 3.0 1.0\n"
        "wood 0 1 2 3 4 5 0.5 0 0 Wood.sbk 0 0 0 0 0 0 0 0 0 0\n";
    ASSERT_EQ(Read(text), 1);
    ASSERT_EQ(surfaces_.Count(), 2);
    const _SURFACEPROP* dirt = surfaces_.GetSurface(0);
    EXPECT_EQ(dirt->flags, 1026u);  // 0x400 | 0x2
    const CSurfaceDebris& d = dirt->debris;
    EXPECT_EQ(d.variantCount, 3);
    EXPECT_EQ(d.sprites[0], 1);
    EXPECT_EQ(d.sprites[1], 7);
    // An unknown name costs the variant its sprite but not its place: its colour, 255, is still
    // read into the same slot.
    EXPECT_EQ(d.sprites[2], -1);
    // Colours are written as signed decimals; -16777216 has the bit pattern 0xFF000000.
    EXPECT_EQ(d.colours[0], 0xFF000000u);
    EXPECT_EQ(d.colours[2], 255u);
    EXPECT_EQ(d.debrisFlags, 2u);
    EXPECT_EQ(d.maxCount, 5);
    EXPECT_EQ(d.minCount, 2);
    EXPECT_FLOAT_EQ(d.fastSpeed, 9.5f);
    EXPECT_FLOAT_EQ(d.slowSpeed, 1.5f);
    EXPECT_FLOAT_EQ(d.maxSize, 3.0f);
    EXPECT_FLOAT_EQ(d.minSize, 1.0f);
    // Float value 0 gives 0x1, and with flags 0x2 also 0x40; intValue 0x4 gives 0x80.
    EXPECT_EQ(dirt->derivedFlags, 0x1u | 0x2u | 0x40u | 0x80u);
    EXPECT_STREQ(surfaces_.GetSurface(1)->soundBank, "Wood.sbk");
    // The 0x200 bit is ignored in a surface number, so 0x201 finds surface 1. Number 2 is still
    // past the end and gives null.
    EXPECT_EQ(surfaces_.GetSurface(0x201), surfaces_.GetSurface(1));
    EXPECT_EQ(surfaces_.GetSurface(2), nullptr);
}

TEST_F(SurfaceFileTest, ShortOrOverfullFilesAreReported)
{
    ReportCatcher reports;
    EXPECT_EQ(Read("SURFACES 3 4\nstone 0 1 0.5 0 0 1 2 3 4 5 6 7 8 9 10\n"), 0);
    // The read fails, yet the surface completed before the text ran out stays in the manager.
    EXPECT_EQ(surfaces_.Count(), 1);
    EXPECT_TRUE(reports.Contains("ends after 1 of 4"));
    // Six debris variants: four are kept and the line stays in step.
    ASSERT_EQ(Read("SURFACES 4 1\nx 0 0 0 0 0 0 0.5 0 1024 0 0 0 0 0 0 0 0 0 0 "
                   "6 IMAGE_DIRT0 1 IMAGE_DIRT0 2 IMAGE_DIRT0 3 IMAGE_DIRT0 4 IMAGE_DIRT0 5 IMAGE_DIRT0 6 "
                   "1 3 2 4.0 2.0 1.0 0.5\n"),
              1);
    // Taken after the second read, since that read replaced the records. The largest count of 3
    // proves that variants five and six were consumed: left in the text, their names and colours
    // would have been taken for the fields that follow.
    const CSurfaceDebris& d = surfaces_.GetSurface(0)->debris;
    EXPECT_EQ(d.variantCount, 4);
    EXPECT_EQ(d.colours[3], 4u);
    EXPECT_EQ(d.maxCount, 3);
    EXPECT_FLOAT_EQ(d.minSize, 0.5f);
}

TEST_F(SurfaceFileTest, ArrayAndSoundBanksFollowTheTreeMark)
{
    ASSERT_EQ(Read("S 5 3\n"
                   "a 0 0 0 0 0 0 0.5 0 0 A.sbk 0 0 0 0 0 0 0 0 0 0\n"
                   "b 0 0 0 0 0 0 0.5 0 0 B.sbk 0 0 0 0 0 0 0 0 0 0\n"
                   "c 0 0 0 0 0 0 0.5 0 0 C.sbk 0 0 0 0 0 0 0 0 0 0\n"),
              1);
    // The tree mark is set in memory between reading and loading, on the first and third surfaces.
    // It has to survive the change from list to array for the counts below to hold.
    surfaces_.GetSurface(0)->flags |= _SURFACEPROP::FLAG_USED_BY_TREE;
    surfaces_.GetSurface(2)->flags |= _SURFACEPROP::FLAG_USED_BY_TREE;
    surfaces_.ArrayFromList(1);
    EXPECT_TRUE(surfaces_.IsArray());
    int total = 0, marked = 0;
    surfaces_.CountSoundSurfaces(&total, &marked);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(marked, 2);

    // Static because the loader lambda captures nothing and can still reach it. It is cleared
    // first, as its contents would last through a repeated run of the test.
    static std::vector<std::string> loaded;
    loaded.clear();
    surfaces_.SetSoundBankLoader([](const char* name, int flag) -> void* {
        loaded.push_back(name);
        // The handle depends on the flag, so finding 0x1234 in a record also proves that the
        // loader was called with 1. The test compares the pointer and never follows it.
        return flag == 1 ? reinterpret_cast<void*>(0x1234) : nullptr;
    });
    EXPECT_EQ(surfaces_.LoadSurfaceSoundBanks(), 1);
    EXPECT_EQ(loaded, (std::vector<std::string>{"A.sbk", "C.sbk"}));
    EXPECT_EQ(surfaces_.GetSurface(0)->soundBankHandle, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(surfaces_.GetSurface(1)->soundBankHandle, nullptr);

    // A record added after the list was dropped keeps the numbers of those before it.
    _SURFACEPROP extra;
    extra.intValue = 77;
    surfaces_.Add(extra);
    // Adding a record to the array turns the storage back into a list.
    EXPECT_FALSE(surfaces_.IsArray());
    EXPECT_EQ(surfaces_.Count(), 4);
    EXPECT_STREQ(surfaces_.GetSurface(2)->soundBank, "C.sbk");
    EXPECT_EQ(surfaces_.GetSurface(3)->intValue, 77);
}

TEST_F(SurfaceFileTest, DecalTableKeepsOnlyTheKindsItHasRoomFor)
{
    ASSERT_EQ(Read("S 4 3\n"
                   "a 0 0 0 0 0 0 0.5 0 0 0 0 0 0 0 0 0 0 0 0\n"
                   "b 0 0 0 0 0 0 0.5 0 0 0 0 0 0 0 0 0 0 0 0\n"
                   "c 0 0 0 0 0 0 0.5 0 0 0 0 0 0 0 0 0 0 0 0\n"),
              1);
    // Two surfaces in the file, three kinds each; the table has room for two kinds.
    WriteFile("Default.sdl", "1 2 3\nBullet 4.0 Blast 8.0 Scorch 2.0\nHole 1.5 Crack 2.5 Chip 0.5\n");
    CTextureManager textures;
    // The 2 is the number of kinds kept per surface. The file has three, so the third name on a
    // line must be skipped, or Hole would not be found as the first kind of surface 1.
    ASSERT_EQ(surfaces_.ReadDecals("Default.sdl", &textures, 2, nullptr), 1);
    const SurfaceDecal* d = surfaces_.GetDecal(0, 1);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->texture, nullptr);
    EXPECT_STREQ(d->texture->name, "Blast");
    EXPECT_FLOAT_EQ(d->size, 8.0f);
    EXPECT_STREQ(surfaces_.GetDecal(0x201, 0)->texture->name, "Hole");
    EXPECT_FLOAT_EQ(surfaces_.GetDecal(1, 1)->size, 2.5f);
    // A kind beyond the table gives a null pointer, whereas a surface the file does not cover
    // gives an entry whose texture is null, as checked below. Callers have to allow for both.
    EXPECT_EQ(surfaces_.GetDecal(0, 2), nullptr);
    // The skipped kinds are not even requested as textures.
    EXPECT_EQ(textures.FindTexture("Scorch"), nullptr);
    EXPECT_EQ(textures.FindTexture("Chip"), nullptr);
    // The third surface has no decals.
    EXPECT_EQ(surfaces_.GetDecal(2, 0)->texture, nullptr);
    EXPECT_EQ(surfaces_.ReadDecals("Missing.sdl", &textures, 2, nullptr), 0);
}

TEST(SurfaceDebrisTest, ChipCountsVariantsAndParticleFlags)
{
    // A fixed seed makes the random counts, speeds and sizes the same on each run.
    SeedRandomTables(1);
    TestParticleRing particles;

    _SURFACEPROP surface;
    CSurfaceDebris& d = surface.debris;
    d.variantCount = 2;
    d.sprites[0] = 3;
    d.sprites[1] = 4;
    d.colours[0] = 0x80FF0000u;
    d.colours[1] = 0xFF00FF00u;
    d.minCount = 2;
    d.maxCount = 5;
    d.slowSpeed = 10.0f;
    d.fastSpeed = 20.0f;
    d.minSize = 1.0f;
    d.maxSize = 2.0f;
    d.debrisFlags = CSurfaceDebris::DEBRIS_HEAVY;

    const uint32_t chunkLife = g_particleKinds[CSurfaceDebris::kChunkParticleKind].lifetime;
    std::set<int> counts;
    // Enough hits for all the possible counts to turn up in the set compared after the loop.
    for (int hit = 0; hit < 200; ++hit) {
        // Empties the ring so that slots 0 to made - 1 hold the chips of this hit.
        particles->Reset();
        const int made = CSurfaceDebris::Spawn({0, 0, 0}, {0, 0, 1}, surface);
        counts.insert(made);
        for (int i = 0; i < made; ++i) {
            const CParticle* p = particles->Particle(static_cast<uint32_t>(i));
            EXPECT_EQ(p->kind, CSurfaceDebris::kChunkParticleKind);
            EXPECT_TRUE(p->frame == 3.0f || p->frame == 4.0f);
            // Alpha comes from the colour's top byte: 0x80 gives 128 / 255, about 0.502, and 0xFF
            // gives 1.
            EXPECT_FLOAT_EQ(p->alpha, (p->colour >> 24) / 255.0f);
            // The caller's size is scaled once by the factor of 1.
            EXPECT_GE(p->size, 1.0f);
            EXPECT_LE(p->size, 2.0f);
            EXPECT_FLOAT_EQ(p->speed, 1.0f);
            // The throw speed is carried by the length of the direction, between slow and fast,
            // while the separate speed factor stays 1.
            const float speed = Vec3Length(p->direction);
            EXPECT_GE(speed, 10.0f - 1e-3f);
            EXPECT_LE(speed, 20.0f + 1e-3f);
            // Heavy debris lives 13 times as long as its particle kind; the sparkling debris
            // further down keeps the plain lifetime.
            EXPECT_EQ(p->lifetime, chunkLife * 13);
            const uint32_t added = CParticle::FLAG_COLOUR_SET | CParticle::FLAG_WANDERING | CParticle::FLAG_TIMED;
            EXPECT_EQ(p->flags & added, added);
        }
    }
    // The smallest count is included and the largest is not: 2 and 5 give 2, 3 or 4 chips.
    EXPECT_EQ(counts, (std::set<int>{2, 3, 4}));

    d.debrisFlags = CSurfaceDebris::DEBRIS_SPARKLE;
    particles->Reset();
    ASSERT_GT(CSurfaceDebris::Spawn({0, 0, 0}, {1, 0, 0}, surface), 0);
    // Of the three masked bits, 0x20 and 0x2 must be set and 0x40000 must be clear.
    EXPECT_EQ(particles->Particle(0)->flags & 0x40022u, 0x22u);
    EXPECT_EQ(particles->Particle(0)->lifetime, chunkLife);

    // A ring whose every slot is locked stops the chips at the first refusal.
    for (uint32_t i = 0; i < particles->GetCapacity(); ++i) particles->Particle(i)->flags |= CParticle::FLAG_LOCKED;
    EXPECT_EQ(CSurfaceDebris::Spawn({0, 0, 0}, {1, 0, 0}, surface), 0);
    EXPECT_EQ(particles->GetRefusedCount(), 0u);
}

}  // namespace
