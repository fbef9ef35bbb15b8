// The binary ".gui" form, field by field as the format's tables give it. All numbers are
// little-endian; a "string" is a 32-bit byte count and the bytes, without a terminator.
#include "tools/owgui/GuiLayout.h"

#include <map>

#include "Core/ByteStream.h"
#include "Core/Hash.h"

namespace owgui {

// Versions up to 11 hash with CalcHashPJW and later ones with CalcHashNoCase, so one name can have
// different ids in a version 11 and a version 12 file. The version passed here must be that of the
// file being written, or the id won't match the other ids in it.
uint32_t NameId(const std::string& name, uint16_t version) {
    return version <= 11 ? CalcHashPJW(name.c_str()) : CalcHashNoCase(name.c_str());
}

// Only a named id depends on the version. A number passes through unchanged, so an id that came
// from a binary file is written back with the same value, even into a version that hashes names
// differently.
uint32_t ResolveId(const Id& id, uint16_t version) { return id.named ? NameId(id.name, version) : id.value; }

// These are the types that Writer::Control and Reader::Control send through Group, so they own
// children. A button does so only from version 7, which this test leaves to the caller.
bool IsGroupType(int32_t type) {
    return type == kButton || type == kGroup || type == kSlider || type == kToggle || type == kList;
}

// The kind is stored only from version 11, so an older file can't mark a text as paged, whatever
// kind the control holds in memory. Writer and reader both ask here and so choose the same block.
bool IsPagedText(const Control& control, uint16_t version) {
    return control.type == kText && version >= 11 && control.kind == kPagedTextKind;
}

// Sliders gain arrows at version 21, toggles and lists at version 24. In a version 22 file a
// slider therefore has an arrow count after its children and a toggle has none; a wrong answer
// here would shift every field that follows.
bool HasArrows(const Control& control, uint16_t version) {
    if (control.type != kSlider && control.type != kToggle && control.type != kList) return false;
    return version >= 24 || (version >= 21 && control.type == kSlider);
}

// The callers test bit 0x20 for a texture and bit 0x10 for a localised text. From version 13 the
// state's own flags answer, so Common must have filled control.states before Pictures or Texts
// runs. A block entry beyond the stored states falls back to the starting flags, as do all entries
// in older versions.
uint16_t StateFlagsBeforeBlock(const Control& control, size_t state, uint16_t version) {
    if (version >= 13 && state < control.states.size()) return control.states[state].flags;
    // What the controls' resets leave: texts start localised, pictures without a texture.
    return control.type == kText ? 0x0012 : 0x0002;
}

namespace {

// ---- writing ----

class Writer {
public:
    // The writer keeps a reference to the caller's error string, so that string must outlive it.
    // The version is fixed here and decides every field written afterwards.
    Writer(uint16_t version, std::string& error) : m_v(version), m_error(error) {}

    bool Layout(const owgui::Layout& layout);
    const std::vector<uint8_t>& Bytes() const { return m_out.Buffer(); }

private:
    // The length goes out before the bytes, so an empty string takes exactly four bytes. The
    // minimum record sizes used in the reader's Count calls build on that.
    void String(const std::string& text) {
        m_out.U32(static_cast<uint32_t>(text.size()));
        m_out.Bytes(text.data(), text.size());
    }
    bool Control(const owgui::Control& control);
    void Common(const owgui::Control& control);
    void Pictures(const owgui::Control& control);
    void Texts(const owgui::Control& control, bool paged);
    bool Group(const owgui::Control& control);
    bool Fail(const std::string& message) {
        m_error = message;
        return false;
    }

    uint16_t m_v;
    std::string& m_error;
    ByteWriter m_out;
};

// The format has no tags or offsets, so a field is found only by its place. Each version test and
// the order of the sections must match Reader::Layout exactly; one field too many on either side
// makes the other misread the rest.
bool Writer::Layout(const owgui::Layout& layout) {
    m_out.U16(m_v);
    if (m_v >= 8) {
        m_out.I32(layout.designWidth);
        m_out.I32(layout.designHeight);
    }
    if (m_v >= 29) {
        m_out.I32(layout.layoutLeft);
        m_out.I32(layout.layoutTop);
        m_out.I32(layout.layoutWidth);
        m_out.I32(layout.layoutHeight);
    }
    if (m_v >= 15) {
        m_out.U32(static_cast<uint32_t>(layout.names.size()));
        for (const NameEntry& entry : layout.names) {
            String(entry.name);
            // Versions 15 and 16 store the names alone, so their values are dropped and come back
            // as 0.
            if (m_v >= 17) m_out.I32(entry.value);
        }
        m_out.U32(static_cast<uint32_t>(layout.textures.size()));
        for (const std::string& name : layout.textures) String(name);
    }
    // These three lists exist in every version, unlike names and textures above. They have no
    // marker to tell them apart, so their order here is what makes a list fonts, sprite sets or
    // bitmaps.
    for (const auto* section : {&layout.fonts, &layout.spriteSets, &layout.bitmaps}) {
        m_out.U32(static_cast<uint32_t>(section->size()));
        for (const std::string& name : *section) String(name);
    }
    m_out.U32(static_cast<uint32_t>(layout.screens.size()));
    for (const Screen& screen : layout.screens) {
        if (m_v >= 11) m_out.U32(screen.kind);
        String(screen.name);
        if (m_v >= 28) m_out.U8(screen.mode);
        String(screen.bitmap);
        m_out.U32(static_cast<uint32_t>(screen.controls.size()));
        for (const owgui::Control& control : screen.controls) {
            if (!Control(control)) return false;
        }
        // The id follows the controls it may refer to. Versions 0 and 1 have no place for it, so
        // it is left out without an error.
        if (m_v >= 2) m_out.U32(ResolveId(screen.defaultControl, m_v));
    }
    if (m_v >= 4) {
        m_out.U32(static_cast<uint32_t>(layout.events.size()));
        for (const EventGroup& group : layout.events) {
            size_t first = 0;
            if (m_v >= 11) {
                // From version 11 list 0 is written outside the count, so it has to exist even
                // when it holds no events. A group with three lists is stored as list 0, the
                // number 2, then lists 1 and 2; before version 11 the same group is stored as the
                // number 3 and all three lists.
                if (group.lists.empty()) return Fail("an event group needs the screen's own list first");
                first = 1;
            }
            auto list = [&](const std::vector<Event>& events) {
                m_out.U32(static_cast<uint32_t>(events.size()));
                for (const Event& event : events) {
                    m_out.U32(event.input);
                    m_out.U32(event.action);
                    m_out.U32(ResolveId(event.target, m_v));
                    m_out.U32(ResolveId(event.owner, m_v));
                }
            };
            if (first) list(group.lists[0]);
            m_out.U32(static_cast<uint32_t>(group.lists.size() - first));
            for (size_t i = first; i < group.lists.size(); ++i) list(group.lists[i]);
        }
    } else if (!layout.events.empty()) {
        // Events in such a version are refused instead of being dropped. With no events, nothing
        // is written here, not even a zero count, because the reader stops after the screens.
        return Fail("files before version 4 have no events section");
    }
    return m_out.Ok();
}

// The states, with their flags, go out ahead of the type's own block. The reader depends on this
// order, since the flags tell it which form each picture or text takes.
void Writer::Common(const owgui::Control& control) {
    String(control.name);
    if (m_v >= 13) m_out.U16(control.flags);
    m_out.F32(control.x);
    m_out.F32(control.y);
    m_out.F32(control.width);
    m_out.F32(control.height);
    m_out.U32(static_cast<uint32_t>(control.states.size()));
    for (const State& state : control.states) {
        if (m_v >= 13) m_out.U16(state.flags);
        m_out.F32(state.angle);
        m_out.F32(state.scaleX);
        m_out.F32(state.scaleY);
        if (m_v <= 12) m_out.U32(state.oldWord);
        // The byte order changes at version 27. The colour 0x80FF4020 is stored as FF 40 20 80
        // (red, green, blue, alpha) from then on, while the older little-endian word gives 20 40
        // FF 80.
        if (m_v >= 27) {
            m_out.U8(static_cast<uint8_t>(state.colour >> 16));
            m_out.U8(static_cast<uint8_t>(state.colour >> 8));
            m_out.U8(static_cast<uint8_t>(state.colour));
            m_out.U8(static_cast<uint8_t>(state.colour >> 24));
        } else {
            m_out.U32(state.colour);
        }
        if (m_v <= 12) m_out.U32(state.over);
        if (m_v >= 3 && m_v <= 12) m_out.U32(state.filter);
    }
    if (m_v <= 12) {
        m_out.U8(control.oldSkip);
        m_out.U8(control.oldPresent);
    }
    // Up to version 3 events hang on the control as records of four words each. From version 4
    // they move to the section at the end of the layout, and oldEvents is ignored.
    if (m_v <= 3) {
        m_out.U32(static_cast<uint32_t>(control.oldEvents.size()));
        for (const auto& record : control.oldEvents) {
            for (uint32_t word : record) m_out.U32(word);
        }
    }
    if (m_v >= 5 && m_v <= 12) m_out.U32(control.oldVisible);
}

void Writer::Pictures(const owgui::Control& control) {
    m_out.U32(static_cast<uint32_t>(control.pictures.size()));
    for (size_t i = 0; i < control.pictures.size(); ++i) {
        const PictureState& picture = control.pictures[i];
        // Both halves are needed: in versions 13 and 14 the flags are in the file, but a picture
        // with bit 0x20 set still stores a sprite set. Reader::Pictures repeats this test and must
        // be changed along with it.
        if ((StateFlagsBeforeBlock(control, i, m_v) & 0x20) && m_v >= 15) {
            String(picture.texture);
        } else {
            String(picture.spriteSet);
            if (picture.hasSprite) {
                // A sprite record is marked by its name's length: an empty name still takes one
                // byte so that the index is kept.
                const std::string name = picture.spriteName.empty() ? std::string(1, '\0') : picture.spriteName;
                // String can't be used here, because the index stands between the length and the
                // bytes. From version 6 a sprite 7 named "ab" is stored as the words 2 and 7 and
                // then the two letters, ten bytes in all.
                m_out.U32(static_cast<uint32_t>(name.size()));
                if (m_v >= 6) m_out.U32(picture.sprite);
                m_out.Bytes(name.data(), name.size());
            } else {
                m_out.U32(0);
            }
        }
        if (m_v >= 14) m_out.U8(picture.anchor);
        if (m_v <= 12) m_out.U32(picture.rotated);
    }
}

void Writer::Texts(const owgui::Control& control, bool paged) {
    m_out.U32(static_cast<uint32_t>(control.texts.size()));
    for (size_t i = 0; i < control.texts.size(); ++i) {
        const TextState& text = control.texts[i];
        String(text.font);
        bool localised = (StateFlagsBeforeBlock(control, i, m_v) & 0x10) != 0;
        // Up to version 12 the text carries its own word for this, which overrides the answer from
        // the starting flags. From version 13 the state's bit 0x10 decides and text.localised
        // isn't written.
        if (m_v <= 12) {
            m_out.U32(text.localised);
            localised = text.localised != 0;
        }
        if (localised) {
            if (m_v >= 18) m_out.U32(text.stringId);
            String(text.stringName);
        } else if (paged) {
            String(text.text);
        } else {
            if (m_v >= 26) m_out.U32(text.maxLength);
            String(text.text);
        }
        // From version 13 only the low byte survives, so an alignment of 273 (0x111) would be
        // stored as 17.
        if (m_v >= 13) m_out.U8(static_cast<uint8_t>(text.alignment));
        else m_out.U32(text.alignment);
        if (m_v >= 9) m_out.U8(text.style);
    }
}

// Group and Control call each other to write the tree depth first. Each child begins with its own
// type, so the parent stores only how many there are. A false from a child is passed straight up.
bool Writer::Group(const owgui::Control& control) {
    Common(control);
    m_out.U32(static_cast<uint32_t>(control.children.size()));
    for (const owgui::Control& child : control.children) {
        if (!Control(child)) return false;
    }
    return true;
}

bool Writer::Control(const owgui::Control& control) {
    m_out.U32(static_cast<uint32_t>(control.type));
    if (m_v >= 11) m_out.U32(control.kind);
    switch (control.type) {
    case kPicture:
        Common(control);
        Pictures(control);
        break;
    case kBorder:
        Common(control);
        Pictures(control);
        m_out.U32(static_cast<uint32_t>(control.margins.size()));
        for (const auto& margins : control.margins) {
            // Before version 19 one number stands for all four sides, and the left margin supplies
            // it. Margins of 2, 5, 5 and 5 would be read back as 2 on every side.
            if (m_v >= 19) {
                for (float margin : margins) m_out.F32(margin);
            } else {
                m_out.F32(margins[0]);
            }
        }
        break;
    case kText:
        Common(control);
        Texts(control, IsPagedText(control, m_v));
        break;
    case kCustom:
        Common(control);
        break;
    case kButton:
        // Before version 7 a button is its type word and nothing else, so its name, position and
        // children aren't stored.
        if (m_v >= 7 && !Group(control)) return false;
        break;
    case kGroup:
        if (!Group(control)) return false;
        break;
    case kSlider:
    case kToggle:
    case kList:
        if (!Group(control)) return false;
        if (HasArrows(control, m_v)) {
            m_out.U32(static_cast<uint32_t>(control.arrows.size()));
            for (const Id& arrow : control.arrows) m_out.U32(ResolveId(arrow, m_v));
        }
        // Data sets end at version 20 and a toggle's arrows begin at version 24, so a toggle never
        // has both blocks.
        if (control.type == kToggle && m_v < 20) {
            m_out.U32(static_cast<uint32_t>(control.dataSets.size()));
            for (const DataSet& set : control.dataSets) {
                m_out.I32(static_cast<int32_t>(set.spriteSet.size()));
                m_out.Bytes(set.spriteSet.data(), set.spriteSet.size());
                if (set.hasSprite) {
                    const std::string name = set.spriteName.empty() ? std::string(1, '\0') : set.spriteName;
                    m_out.I32(static_cast<int32_t>(name.size()));
                    // Unlike a picture's sprite, the index here is written whatever the version
                    // is. The length before it follows the same one-byte rule for an empty name.
                    m_out.U32(set.sprite);
                    m_out.Bytes(name.data(), name.size());
                } else {
                    m_out.I32(0);
                }
                m_out.U32(set.localised);
                String(set.text);
            }
        }
        if (control.type == kSlider) {
            m_out.U32(control.sliderKind);
            m_out.F32(control.initial);
            m_out.F32(control.minimum);
            m_out.F32(control.maximum);
            m_out.F32(control.step);
        }
        // A list before version 10 ends with its children. Versions 10 to 15 add the four layout
        // numbers, and version 16 adds the direction after them.
        if (control.type == kList) {
            if (m_v >= 10) {
                m_out.I32(control.spacingX);
                m_out.I32(control.spacingY);
                m_out.I32(control.offsetX);
                m_out.I32(control.itemCount);
            }
            if (m_v >= 16) m_out.I32(control.direction);
        }
        break;
    default:
        // Any other type has no block the game could read; written as the type alone, so that
        // damaged layouts can be made for tests.
        break;
    }
    return true;
}

// ---- reading ----

class Reader {
public:
    Reader(const uint8_t* data, size_t size, std::string& error) : m_in(data, size), m_error(error) {}

    bool Layout(owgui::Layout& layout);

private:
    // The length is checked against the bytes left before the data pointer is used, so a damaged
    // length can't read past the buffer. The string is copied straight from the buffer, which is
    // why the position has to be moved on by hand afterwards.
    bool String(std::string& out) {
        const uint32_t length = m_in.U32();
        if (m_in.Failed() || length > m_in.Remaining()) return Fail("a string runs past the end of the file");
        out.assign(reinterpret_cast<const char*>(m_in.Data() + m_in.Position()), length);
        m_in.Skip(length);
        return true;
    }
    // recordSize is the smallest size one record can have, not its real size. Checking it before
    // the callers resize their vectors keeps a damaged count, such as 0xFFFFFFFF in a short file,
    // from causing a huge allocation. A value larger than the true minimum would reject good
    // files.
    bool Count(uint32_t& count, size_t recordSize, const char* what) {
        count = m_in.U32();
        if (m_in.Failed() || !m_in.CanRead(count, recordSize)) return Fail(std::string("bad count of ") + what);
        return true;
    }
    bool Control(owgui::Control& control, int depth);
    bool Common(owgui::Control& control);
    bool Pictures(owgui::Control& control);
    bool Texts(owgui::Control& control, bool paged);
    bool Group(owgui::Control& control, int depth);
    // Only the first message is kept, as it is closest to the cause. Text already in the caller's
    // string counts as that first message, so the string should be empty when reading starts.
    // Returning false lets checks be written as "Ok() || Fail(...)".
    bool Fail(const std::string& message) {
        if (m_error.empty()) m_error = message + " at offset " + std::to_string(m_in.Position());
        return false;
    }
    // A hash can't be turned back into a name, so named stays false and the id is kept as a
    // number.
    Id ReadId() {
        Id id;
        id.value = m_in.U32();
        return id;
    }

    ByteReader m_in;
    std::string& m_error;
    uint16_t m_v = 0;
};

bool Reader::Layout(owgui::Layout& layout) {
    m_v = layout.version = m_in.U16();
    if (m_in.Failed()) return Fail("no version");
    if (m_v > kMaxVersion) return Fail("version " + std::to_string(m_v) + " is newer than " + std::to_string(kMaxVersion));
    if (m_v >= 8) {
        layout.designWidth = m_in.I32();
        layout.designHeight = m_in.I32();
    }
    if (m_v >= 29) {
        layout.layoutLeft = m_in.I32();
        layout.layoutTop = m_in.I32();
        layout.layoutWidth = m_in.I32();
        layout.layoutHeight = m_in.I32();
    }
    uint32_t count = 0;
    if (m_v >= 15) {
        if (!Count(count, 4, "names")) return false;
        layout.names.resize(count);
        for (NameEntry& entry : layout.names) {
            if (!String(entry.name)) return false;
            if (m_v >= 17) entry.value = m_in.I32();
        }
        if (!Count(count, 4, "textures")) return false;
        layout.textures.resize(count);
        for (std::string& name : layout.textures) {
            if (!String(name)) return false;
        }
    }
    for (auto* section : {&layout.fonts, &layout.spriteSets, &layout.bitmaps}) {
        if (!Count(count, 4, "resources")) return false;
        section->resize(count);
        for (std::string& name : *section) {
            if (!String(name)) return false;
        }
    }
    // The minimum of 12 bytes is made up of two empty strings and a control count. The kind adds 4
    // from version 11. The mode and the default control aren't counted, which only makes the check
    // looser.
    if (!Count(count, m_v >= 11 ? 16 : 12, "screens")) return false;
    layout.screens.resize(count);
    for (Screen& screen : layout.screens) {
        if (m_v >= 11) screen.kind = m_in.U32();
        if (!String(screen.name)) return false;
        if (m_v >= 28) screen.mode = m_in.U8();
        if (!String(screen.bitmap)) return false;
        // The variable count can be used again inside the loop, because the loop runs over the
        // already resized vector and no longer needs the number of screens.
        if (!Count(count, 4, "controls")) return false;
        screen.controls.resize(count);
        for (owgui::Control& control : screen.controls) {
            if (!Control(control, 0)) return false;
        }
        if (m_v >= 2) screen.defaultControl = ReadId();
    }
    if (m_v >= 4) {
        if (!Count(count, 4, "event groups")) return false;
        layout.events.resize(count);
        for (EventGroup& group : layout.events) {
            auto list = [&](std::vector<Event>& events) {
                uint32_t records = 0;
                if (!Count(records, 16, "events")) return false;
                events.resize(records);
                for (Event& event : events) {
                    event.input = m_in.U32();
                    event.action = m_in.U32();
                    event.target = ReadId();
                    event.owner = ReadId();
                }
                return true;
            };
            // The screen's own list becomes lists[0] and the counted ones follow it. A group read
            // from version 11 on thus has at least one list, which is what Writer::Layout asks
            // for.
            if (m_v >= 11) {
                group.lists.emplace_back();
                if (!list(group.lists.back())) return false;
            }
            uint32_t lists = 0;
            if (!Count(lists, 4, "event lists")) return false;
            for (uint32_t i = 0; i < lists; ++i) {
                group.lists.emplace_back();
                if (!list(group.lists.back())) return false;
            }
        }
    }
    // Many numbers above are read without a check of their own; this catches a read past the end
    // among them. The test for leftover bytes comes next because a file that was read out of step
    // with its version can also end too soon.
    if (m_in.Failed()) return Fail("the file ends early");
    if (m_in.Remaining() != 0) return Fail(std::to_string(m_in.Remaining()) + " bytes follow the layout");
    return true;
}

bool Reader::Common(owgui::Control& control) {
    if (!String(control.name)) return false;
    if (m_v >= 13) control.flags = m_in.U16();
    control.x = m_in.F32();
    control.y = m_in.F32();
    control.width = m_in.F32();
    control.height = m_in.F32();
    const uint32_t count = m_in.U32();
    // The limit of three states is itself small enough to bound the resize, so the size check in
    // Count isn't needed. Pictures, Texts and the border margins use the same limit.
    if (m_in.Failed() || count > 3) return Fail("bad state count");
    control.states.resize(count);
    for (State& state : control.states) {
        if (m_v >= 13) state.flags = m_in.U16();
        state.angle = m_in.F32();
        state.scaleX = m_in.F32();
        state.scaleY = m_in.F32();
        if (m_v <= 12) state.oldWord = m_in.U32();
        if (m_v >= 27) {
            // Declarators in one declaration are evaluated from left to right, so the bytes are
            // taken in the order red, green, blue, alpha. Moving the four reads into the
            // expression below would leave their order unspecified.
            const uint32_t r = m_in.U8(), g = m_in.U8(), b = m_in.U8(), a = m_in.U8();
            state.colour = (a << 24) | (r << 16) | (g << 8) | b;
        } else {
            state.colour = m_in.U32();
        }
        if (m_v <= 12) state.over = m_in.U32();
        if (m_v >= 3 && m_v <= 12) state.filter = m_in.U32();
    }
    if (m_v <= 12) {
        control.oldSkip = m_in.U8();
        control.oldPresent = m_in.U8();
    }
    if (m_v <= 3) {
        uint32_t events = 0;
        if (!Count(events, 16, "old events")) return false;
        control.oldEvents.resize(events);
        for (auto& record : control.oldEvents) {
            for (uint32_t& word : record) word = m_in.U32();
        }
    }
    if (m_v >= 5 && m_v <= 12) control.oldVisible = m_in.U32();
    return m_in.Ok() || Fail("the file ends inside a control");
}

bool Reader::Pictures(owgui::Control& control) {
    const uint32_t count = m_in.U32();
    if (m_in.Failed() || count > 3) return Fail("bad picture state count");
    control.pictures.resize(count);
    for (size_t i = 0; i < count; ++i) {
        PictureState& picture = control.pictures[i];
        if ((StateFlagsBeforeBlock(control, i, m_v) & 0x20) && m_v >= 15) {
            if (!String(picture.texture)) return false;
        } else {
            if (!String(picture.spriteSet)) return false;
            const uint32_t nameLength = m_in.U32();
            // A length of 0 means that no sprite record follows, not even an index. Any other
            // length is followed by the index from version 6 and then the name.
            if (nameLength > 0) {
                picture.hasSprite = true;
                if (m_v >= 6) picture.sprite = m_in.U32();
                if (m_in.Failed() || nameLength > m_in.Remaining()) return Fail("a sprite name runs past the end");
                picture.spriteName.assign(reinterpret_cast<const char*>(m_in.Data() + m_in.Position()), nameLength);
                // A name of a single zero byte is the writer's mark for a sprite with an index but
                // no name. Turning it back into an empty name makes such a picture survive reading
                // and writing unchanged.
                if (picture.spriteName == std::string(1, '\0')) picture.spriteName.clear();
                m_in.Skip(nameLength);
            }
        }
        if (m_v >= 14) picture.anchor = m_in.U8();
        if (m_v <= 12) picture.rotated = m_in.U32();
    }
    return m_in.Ok() || Fail("the file ends inside a picture");
}

bool Reader::Texts(owgui::Control& control, bool paged) {
    const uint32_t count = m_in.U32();
    if (m_in.Failed() || count > 3) return Fail("bad text state count");
    control.texts.resize(count);
    for (size_t i = 0; i < count; ++i) {
        TextState& text = control.texts[i];
        if (!String(text.font)) return false;
        bool localised = (StateFlagsBeforeBlock(control, i, m_v) & 0x10) != 0;
        // The word must be read even though the flags have already given an answer, both because
        // it decides the form in these versions and because the string after it starts four bytes
        // later.
        if (m_v <= 12) {
            text.localised = m_in.U32();
            localised = text.localised != 0;
        }
        if (localised) {
            if (m_v >= 18) text.stringId = m_in.U32();
            if (!String(text.stringName)) return false;
        } else if (paged) {
            if (!String(text.text)) return false;
        } else {
            if (m_v >= 26) text.maxLength = m_in.U32();
            if (!String(text.text)) return false;
        }
        text.alignment = m_v >= 13 ? m_in.U8() : m_in.U32();
        if (m_v >= 9) text.style = m_in.U8();
    }
    return m_in.Ok() || Fail("the file ends inside a text");
}

bool Reader::Group(owgui::Control& control, int depth) {
    if (!Common(control)) return false;
    uint32_t count = 0;
    if (!Count(count, 4, "children")) return false;
    control.children.resize(count);
    for (owgui::Control& child : control.children) {
        if (!Control(child, depth + 1)) return false;
    }
    return true;
}

bool Reader::Control(owgui::Control& control, int depth) {
    // Controls of a screen start at depth 0 and each group adds 1, so depth 64 is still read and
    // 65 is refused. This bounds the recursion between Control and Group, which a damaged file
    // could otherwise drive until the stack runs out.
    if (depth > 64) return Fail("groups nest too deep");
    control.type = static_cast<int32_t>(m_in.U32());
    if (m_v >= 11) control.kind = m_in.U32();
    if (m_in.Failed()) return Fail("the file ends inside a control");
    switch (control.type) {
    case kPicture:
        return Common(control) && Pictures(control);
    case kBorder: {
        if (!Common(control) || !Pictures(control)) return false;
        const uint32_t count = m_in.U32();
        if (m_in.Failed() || count > 3) return Fail("bad margin count");
        control.margins.resize(count);
        for (auto& margins : control.margins) {
            if (m_v >= 19) {
                for (float& margin : margins) margin = m_in.F32();
            } else {
                margins[0] = margins[1] = margins[2] = margins[3] = m_in.F32();
            }
        }
        return m_in.Ok() || Fail("the file ends inside a border");
    }
    case kText:
        // The && keeps the order: Common has to finish first, since Texts looks at the state flags
        // it reads.
        return Common(control) && Texts(control, IsPagedText(control, m_v));
    case kCustom:
        return Common(control);
    case kButton:
        return m_v < 7 || Group(control, depth);
    case kGroup:
        return Group(control, depth);
    case kSlider:
    case kToggle:
    case kList: {
        if (!Group(control, depth)) return false;
        uint32_t count = 0;
        if (HasArrows(control, m_v)) {
            if (!Count(count, 4, "arrows")) return false;
            control.arrows.resize(count);
            for (Id& arrow : control.arrows) arrow = ReadId();
        }
        if (control.type == kToggle && m_v < 20) {
            // The 16 bytes are the least a data set takes: two zero lengths, the localised word
            // and the length of an empty text.
            if (!Count(count, 16, "data sets")) return false;
            control.dataSets.resize(count);
            for (DataSet& set : control.dataSets) {
                const int32_t setLength = m_in.I32();
                // These lengths are signed, and a negative one is treated like 0: nothing is read
                // for it and reading goes on. For the sprite this also leaves hasSprite false,
                // with no index expected.
                if (setLength > 0) {
                    if (static_cast<uint32_t>(setLength) > m_in.Remaining()) return Fail("a data set runs past the end");
                    set.spriteSet.assign(reinterpret_cast<const char*>(m_in.Data() + m_in.Position()), setLength);
                    m_in.Skip(static_cast<size_t>(setLength));
                }
                const int32_t spriteLength = m_in.I32();
                if (spriteLength > 0) {
                    set.hasSprite = true;
                    set.sprite = m_in.U32();
                    if (m_in.Failed() || static_cast<uint32_t>(spriteLength) > m_in.Remaining()) {
                        return Fail("a data set runs past the end");
                    }
                    set.spriteName.assign(reinterpret_cast<const char*>(m_in.Data() + m_in.Position()), spriteLength);
                    if (set.spriteName == std::string(1, '\0')) set.spriteName.clear();
                    m_in.Skip(static_cast<size_t>(spriteLength));
                }
                set.localised = m_in.U32();
                if (!String(set.text)) return false;
            }
        }
        if (control.type == kSlider) {
            control.sliderKind = m_in.U32();
            control.initial = m_in.F32();
            control.minimum = m_in.F32();
            control.maximum = m_in.F32();
            control.step = m_in.F32();
        }
        if (control.type == kList) {
            if (m_v >= 10) {
                control.spacingX = m_in.I32();
                control.spacingY = m_in.I32();
                control.offsetX = m_in.I32();
                control.itemCount = m_in.I32();
            }
            if (m_v >= 16) control.direction = m_in.I32();
        }
        return m_in.Ok() || Fail("the file ends inside a control");
    }
    default:
        // Blocks carry no length, so an unknown type can't be skipped and the whole read has to
        // stop. The writer does accept such a type, which makes files that end up here.
        return Fail("control type " + std::to_string(control.type) + " has no block");
    }
}

}  // namespace

// The bytes are collected in the writer and handed over only at the end, so out keeps its old
// contents when writing fails.
bool WriteLayoutBinary(const Layout& layout, std::vector<uint8_t>& out, std::string& error) {
    if (layout.version > kMaxVersion) {
        error = "version " + std::to_string(layout.version) + " is newer than " + std::to_string(kMaxVersion);
        return false;
    }
    Writer writer(layout.version, error);
    if (!writer.Layout(layout)) return false;
    out = writer.Bytes();
    return true;
}

bool ReadLayoutBinary(const uint8_t* data, size_t size, Layout& layout, std::string& error) {
    // Resetting first gives fields that the file's version lacks their defaults instead of values
    // from an earlier read; a version 7 file, for example, gets the design size 640 by 480. If
    // reading fails, the layout is left with whatever was read up to that point.
    layout = Layout{};
    Reader reader(data, size, error);
    return reader.Layout(layout);
}

}  // namespace owgui
