// Writers of the ".env" sections that the world's subsystems read (sky, glass, emitters,
// shrubbery), written from the sections' field tables with their version gates, for the tests.
#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "world/EmitterManager.h"
#include "world/Glass.h"

namespace envwrite {

inline std::string SkyText(int v, float fogNear, float fogFar, const std::string& layer1 = "Clouds") {
    std::ostringstream out;
    if (v < 35) out << "BACK 0 0 0 1\n";
    out << "NEAR " << fogNear << " FAR " << fogFar << '\n';
    if (v >= 73) out << "NEAR2 100 FAR2 200\n";
    for (const std::string& name : {layer1, std::string("UNDEFINED_2")}) {
        out << "TEX " << name << " REPEAT 2 PARAM 3";
        if (v < 35) out << " COL 1 1 1 1";
        out << " SCROLL 1 2 3 CURVE 0.5 HEIGHT 100";
        if (v >= 93) out << " FLAGS 4";
        out << '\n';
    }
    if (v >= 33) {
        if (v < 35) {
            for (int i = 0; i < 4; ++i) out << "EARLY 0.9 0.9 0.9 1\n";
        }
        for (int g = v < 35 ? 3 : 0; g < 7; ++g) {
            for (int k = 0; k < 4; ++k) out << "C" << g << k << ' ' << g * 0.1 << ' ' << k * 0.1 << " 0.5 1\n";
        }
        out << "START 8.5\n";
    }
    if (v >= 83) out << "DIM 0 GAPF 5 GAPT 6 CHF 1 CHT 2 STF 0.2 STT 0.4\n";
    if (v >= 99) out << "30 0.8\n";
    return out.str();
}

struct PaneSpec {
    int vertices = 4;
    std::string reflection = "NOTEXTURE";
    int flags = 0;
    std::string attached;
    bool closed = true;
};

inline std::string PaneText(const PaneSpec& p, int v) {
    std::ostringstream out;
    out.setf(std::ios::fixed);  // the text scanner reads no exponents
    out << "<PANE> 0.5 0.8 0.9 1.0  1 1 1 16  0 2  -100 -50  30 40  2  0 0 0 1  " << p.vertices;
    for (int i = 0; i < p.vertices; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(p.vertices);
        out << ' ' << 100.0f * std::cos(a) << ' ' << 100.0f * std::sin(a) << " 0";
    }
    out << "  1 0";
    if (v >= 57) out << "  0.7 " << p.reflection;
    if (v >= 75) out << ' ' << p.flags;
    if (p.flags & PANEF_ATTACHED) out << ' ' << p.attached;
    if (p.closed) out << " </PANE>";
    out << '\n';
    return out.str();
}

inline std::string GlassText(const std::vector<PaneSpec>& panes, int v, int capacity = 20) {
    std::string out = "<GLAZIER>\n";
    if (v > 90) out += std::to_string(capacity) + "\n";
    for (const PaneSpec& p : panes) out += PaneText(p, v);
    return out + "</GLAZIER>\n";
}

struct EmitterSpec {
    std::string instance = "-NULL_OBJECT-";
    int kind = 3;
    int flags = EMITF_ACTIVE;
    float interval = 0.1f;
    std::string name = "smoke";
};

inline std::string EmitterText(const std::vector<EmitterSpec>& emitters, int v) {
    std::ostringstream out;
    out << "<EMIT>\n";
    for (const EmitterSpec& e : emitters) {
        out << "*EMITTER 0.5  1 2 3 " << e.kind << "  0 10 0  1 20 1  4  8 12";
        if (v >= 53) out << "  2.5 0";
        out << "  1 2  6  " << e.interval << ' ' << e.interval << ' ' << e.instance << ' ' << e.flags << " \""
            << e.name << "\"  0.5 0.5 0.5 1\n";
    }
    out << "</EMIT>\n";
    return out.str();
}

inline std::string ShrubText(int v, const std::vector<int>& lists, int kind = 0) {
    std::ostringstream out;
    out << "GARDEN 1 " << lists.size() << "\nTuft";
    if (v >= 98) out << " 3000";
    out << '\n';
    int id = 1;
    for (int n : lists) {
        out << n << '\n';
        for (int i = 0; i < n; ++i, ++id) {
            out << id << " 0 0";
            if (v >= 56) out << " 1073741824";  // lit, not swaying
            if (v >= 55) {
                out << " 10 20 30";
            } else {
                out << " 30";
            }
            out << " 1.5 " << kind << '\n';
        }
    }
    out << "ENDGARDEN PLACEHOLDER\n";
    return out.str();
}

}  // namespace envwrite
