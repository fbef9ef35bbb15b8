// owgui's model of a ".gui" layout file: every field of every version, as the file stores it,
// with the readable text form (ParseLayoutText / PrintLayoutText) and the binary form
// (WriteLayoutBinary / ReadLayoutBinary). Which fields a file holds depends on its version; the
// binary side writes and reads exactly those, following the format's tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace owgui {

constexpr uint16_t kMaxVersion = 29;
// The control kind for which the game makes its paged text, whose block differs from a text's.
constexpr uint32_t kPagedTextKind = 0x27FDF0BAu;

enum ControlType : int32_t {
    kScreen = 0, kBase = 1, kPicture = 2, kText = 3, kButton = 4, kBorder = 5,
    kCustom = 6, kSlider = 7, kToggle = 8, kList = 9, kGroup = 10,
};

// An object id as the text gives it: a name (hashed for the file's version) or a number.
struct Id {
    bool named = false;
    std::string name;
    uint32_t value = 0;
};

struct State {
    uint16_t flags = 0x0002;
    float angle = 0.0f, scaleX = 100.0f, scaleY = 100.0f;
    uint32_t colour = 0xFFFFFFFFu;  // ARGB
    uint32_t oldWord = 0;           // version 12 and older: state bit 1
    uint32_t over = 0;              // version 12 and older: drawn over state 0
    uint32_t filter = 0;            // versions 3 to 12: filtered
};

struct PictureState {
    std::string texture;     // texture states from version 15
    std::string spriteSet;
    bool hasSprite = false;  // a sprite record follows the set's name
    uint32_t sprite = 0;     // from version 6
    std::string spriteName;
    uint8_t anchor = 0;      // from version 14
    uint32_t rotated = 0;    // version 12 and older
};

struct TextState {
    std::string font;
    uint32_t localised = 1;  // version 12 and older
    uint32_t stringId = 0;   // from version 18
    std::string stringName;
    uint32_t maxLength = 0;  // literal texts from version 26
    std::string text;
    uint32_t alignment = 17; // one byte from version 13, a word before
    uint8_t style = 0;       // from version 9
};

struct DataSet {
    std::string spriteSet;
    bool hasSprite = false;
    uint32_t sprite = 0;
    std::string spriteName;
    uint32_t localised = 1;
    std::string text;
};

struct Control {
    int32_t type = kPicture;
    uint32_t kind = 0;
    std::string name;
    uint16_t flags = 0x0783;
    float x = 0, y = 0, width = 0, height = 0;
    std::vector<State> states;
    uint8_t oldSkip = 0, oldPresent = 0;             // version 12 and older
    std::vector<std::array<uint32_t, 4>> oldEvents;  // version 3 and older
    uint32_t oldVisible = 1;                         // versions 5 to 12
    std::vector<PictureState> pictures;              // pictures and borders
    std::vector<std::array<float, 4>> margins;       // borders: left, right, top, bottom
    std::vector<TextState> texts;                    // texts and paged texts
    std::vector<Control> children;                   // groups and everything built on them
    std::vector<Id> arrows;                          // value controls with arrows
    std::vector<DataSet> dataSets;                   // toggles before version 20
    uint32_t sliderKind = 0;
    float initial = 0, minimum = 0, maximum = 100, step = 1;
    int32_t spacingX = 0, spacingY = 0, offsetX = 0, itemCount = 5, direction = 0;
};

struct Screen {
    uint32_t kind = 0;
    std::string name;
    uint8_t mode = 64;
    std::string bitmap;
    Id defaultControl;
    std::vector<Control> controls;
};

struct Event {
    uint32_t input = 0;
    uint32_t action = 2;
    Id target;  // a name for actions 0, 1 and 3; else the number
    Id owner;
};

struct EventGroup {
    // From version 11 the first list is the screen's own.
    std::vector<std::vector<Event>> lists;
};

struct NameEntry {
    std::string name;
    int32_t value = 0;
};

struct Layout {
    uint16_t version = kMaxVersion;
    int32_t designWidth = 640, designHeight = 480;
    int32_t layoutLeft = 0, layoutTop = 0, layoutWidth = 640, layoutHeight = 480;
    std::vector<NameEntry> names;
    std::vector<std::string> textures, fonts, spriteSets, bitmaps;
    std::vector<Screen> screens;
    std::vector<EventGroup> events;
};

// Text form. Errors name the line.
bool ParseLayoutText(const std::string& text, Layout& layout, std::string& error);
std::string PrintLayoutText(const Layout& layout);

// Binary form.
bool WriteLayoutBinary(const Layout& layout, std::vector<uint8_t>& out, std::string& error);
bool ReadLayoutBinary(const uint8_t* data, size_t size, Layout& layout, std::string& error);

// The id of a name in a file of the version (the ELF-style hash up to version 11).
uint32_t NameId(const std::string& name, uint16_t version);
uint32_t ResolveId(const Id& id, uint16_t version);
// The flags a state holds when the control's type block is read: the file's for the states of
// the common block (from version 13), else what the control starts with. They decide between
// texture and sprite pictures and between localised and literal texts.
uint16_t StateFlagsBeforeBlock(const Control& control, size_t state, uint16_t version);
bool IsPagedText(const Control& control, uint16_t version);
bool HasArrows(const Control& control, uint16_t version);
bool IsGroupType(int32_t type);

}  // namespace owgui
