// Creation of screens and controls: the game's factory hooks are asked first, the framework's
// standard classes are the fallback.
#pragma once

#include <cstdint>

class ByteReader;
class CGUIBaseCtrl;
class CGUIObject;
class CGUIScreen;
struct CGUILoadContext;

CGUIScreen* CreateScreen();
CGUIScreen* CreateScreenEx(uint32_t kind);
// The standard control of a type (2 to 10); null for any other type.
CGUIBaseCtrl* CreateCtrl(int32_t type);
CGUIBaseCtrl* CreateCtrlEx(int32_t type, uint32_t kind);

// Reads one control record (type, kind from version 11, block), creates the control with the
// parent set and loads it. Null, with a report, when the type makes no control or the block is
// damaged.
CGUIBaseCtrl* LoadControl(ByteReader& reader, const CGUILoadContext& context, CGUIObject* parent);
