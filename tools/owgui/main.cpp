// owgui: builds a ".gui" layout file of any version from its readable text, and dumps a ".gui"
// file as that text (dumping the file built from a canonical text gives the text back).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/owgui/GuiLayout.h"

namespace {

// The font sample holds four backslashes because the compiler halves them, so the reader sees the
// two that the layout text takes. main prints the whole text to stderr, with status 2, when the
// arguments fit none of its forms.
const char kUsage[] =
    "usage: owgui build SOURCE.txt -o OUTPUT.gui\n"
    "       owgui dump FILE.gui [-o OUTPUT.txt]\n"
    "\n"
    "The text, one item a line ('#' starts a comment):\n"
    "  gui 29                               the version (1 to 29); decides which fields are stored\n"
    "  design 640 480                       (8+) the size the layout was designed for\n"
    "  layout 0 0 640 480                   (29+) left, top, width, height of the layout area\n"
    "  name \"Volume\" 5                      (15+; the value from 17) a named value\n"
    "  texture \"Tiles.bmp\"                  (15+) a texture page for texture pictures\n"
    "  font \"Fonts\\\\Demo\"   spriteset \"Buttons.img\"   bitmap \"Back.bmp\"\n"
    "  screen \"Main\" kind=0 mode=64 bitmap=\"Back\" default=\"Play\"     ... end\n"
    "    control TYPE \"Name\" kind=0 flags=0x07C3 rect=x,y,w,h         ... end\n"
    "      TYPE: PICTURE TEXT BUTTON BORDER CUSTOM SLIDER TOGGLE LIST GROUP (or a number)\n"
    "      state flags=0x0001 angle=0 scale=100,100 colour=0xAARRGGBB [old= over= filter=]\n"
    "      old skip=0 present=7   oldevent a b c d   visible 1          (old versions)\n"
    "      picture spriteset=\"Set\" sprite=3 spritename=\"\" anchor=0     or  picture texture=\"T\"\n"
    "      margins left right top bottom    (borders; 'margin m' before 19)\n"
    "      text font=\"F\" id=0x1234 string=\"NAME\" align=17 style=0\n"
    "      text font=\"F\" max=20 literal=\"text\" align=17 style=0\n"
    "      page ...   (the paged text: a TEXT of kind 0x27FDF0BA, same fields)\n"
    "      control ... end        (children of groups, buttons, sliders, toggles and lists)\n"
    "      arrows \"Inc\" \"Dec\"     slider kind=0 initial=50 min=0 max=100 step=10\n"
    "      list spacing=0,4 offset=0 count=5 direction=0\n"
    "      dataset spriteset=\"S\" sprite=0 spritename=\"\" localised=1 text=\"NAME\"   (toggles before 20)\n"
    "  events  group  list  event Cancel BackScreen 0 \"Main\"  end  end\n"
    "Ids (default, arrows, event targets and owners) are quoted names or numbers.\n"
    "A screen or control may carry id=0xID (12+): with an empty name it gets a lower-case name\n"
    "that hashes to the id, a given name must hash to it; its kind is the id unless kind= is\n"
    "given. The dump prints each named screen's and control's id.\n"
    "\n"
    "Exit status: 0 done, 1 failed (reported on stderr), 2 bad usage.\n";

// Reads in binary mode so that no byte changes on the way, as both source texts and .gui files
// come through here. An empty file is no failure: it gives an empty string, and the text parser or
// the binary reader decides what to make of it. False means that the file could not be opened.
bool ReadWhole(const std::string& path, std::string& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    out = buffer.str();
    return true;
}

// An existing file is emptied as soon as it is opened, so the callers have all their bytes ready
// before they come here. Binary mode keeps the line ends of a dump as they stand in the text.
bool WriteWhole(const std::string& path, const void* data, size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

// Goes from text to Layout to bytes in memory and opens the output last, so a source that fails to
// parse or to convert leaves an existing output file as it was.
int Build(const std::string& source, const std::string& output) {
    std::string text, error;
    if (!ReadWhole(source, text)) {
        std::cerr << "owgui: cannot read " << source << '\n';
        return 1;
    }
    owgui::Layout layout;
    if (!owgui::ParseLayoutText(text, layout, error)) {
        std::cerr << "owgui: " << source << ": " << error << '\n';
        return 1;
    }
    std::vector<uint8_t> bytes;
    // A layout that parsed can still fail to convert, so this step has its own check and fills the
    // same error text.
    if (!owgui::WriteLayoutBinary(layout, bytes, error)) {
        std::cerr << "owgui: " << source << ": " << error << '\n';
        return 1;
    }
    if (!WriteWhole(output, bytes.data(), bytes.size())) {
        std::cerr << "owgui: cannot write " << output << '\n';
        return 1;
    }
    return 0;
}

// Goes the other way, from bytes to Layout to text. An empty output name stands for standard
// output, and main passes one when there is no -o.
int Dump(const std::string& input, const std::string& output) {
    std::string bytes, error;
    if (!ReadWhole(input, bytes)) {
        std::cerr << "owgui: cannot read " << input << '\n';
        return 1;
    }
    owgui::Layout layout;
    // The string serves as a plain byte buffer: its size goes along with the pointer, so zero
    // bytes inside the file do not end it.
    if (!owgui::ReadLayoutBinary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), layout, error)) {
        std::cerr << "owgui: " << input << ": " << error << '\n';
        return 1;
    }
    const std::string text = owgui::PrintLayoutText(layout);
    if (output.empty()) {
        std::cout << text;
        // The stream is tested after the text went in, so a write error seen by then gives status
        // 1.
        return std::cout ? 0 : 1;
    }
    if (!WriteWhole(output, text.data(), text.size())) {
        std::cerr << "owgui: cannot write " << output << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Without the program name, args[0] is the verb. The forms are matched by count and position:
    // "dump a.gui -o b.txt" is taken, while "dump -o b.txt a.gui" gets the usage text.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "build" && args[2] == "-o") return Build(args[1], args[3]);
    if (args.size() == 2 && args[0] == "dump") return Dump(args[1], "");
    if (args.size() == 4 && args[0] == "dump" && args[2] == "-o") return Dump(args[1], args[3]);
    std::cerr << kUsage;
    return 2;
}
