/*
 * Reads the pose options into a figurepose::Request, makes a graphics device, and lets FigurePose
 * load and draw the figure. With --null the device prints its calls and the node matrices are
 * listed first; otherwise the drawn picture is read back and written as a PNG. The exit code is 2
 * for bad arguments and 1 for a missing file, a device that cannot be used, or a failed load or
 * write. The pose refers to the device, so it has to be gone before the device is released, and
 * the filing system is shut down last.
 */
#include "tools/owanim/PoseCommand.h"

#include "Core/Catalogue.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/JointTable.h"
#include "platform/gfx/GfxObject.h"
#include "platform/gfx/NullGfx.h"
#include "render/RenderDevice.h"
#include "tools/owanim/FigurePose.h"
#include "tools/owimg/PngFile.h"
#include "world/EnvObject.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

const char kPoseUsage[] =
    "       owanim pose FIGURE.evo ANIM.prs --frame F [--layer1 ANIM --frame1 F] [--kan K.kan --time T]\n"
    "                   (--png OUT.png | --null) [--size N]\n"
    "                                             draws the figure posed at the frames (the key\n"
    "                                             animation T seconds in) on a lit floor with its\n"
    "                                             shadow; --null prints the node matrices and the\n"
    "                                             draw calls instead\n";

namespace posecommand {

// Steps i onto the value it reads, so the caller's loop goes on with the next option. Without a
// following argument i stays put. The whole word must be a number: "12x" is refused.
bool Number(const std::vector<std::string>& args, size_t& i, float& out) {
    if (i + 1 >= args.size()) return false;
    char* end = nullptr;
    out = std::strtof(args[++i].c_str(), &end);
    return end != nullptr && *end == '\0';
}

// The node's joint name when it is one of the joints, else its hash.
std::string NodeLabel(const CEnvObject& node) {
    for (const char* name : kJointBoneNames) {
        if (CalcHash(name) == node.nodeHash) return name;
    }
    // "0x", eight digits and the ending zero take 11 characters, so 16 are enough.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", node.nodeHash);
    return text;
}

// The printed number counts places in the node list, while the matrix is found through the node's
// own nodeIndex. Skipped nodes still count, so the numbers can have gaps.
void PrintNodes(const CAnimInstance& instance) {
    int index = 0;
    for (const CEnvObject* node = instance.object; node != nullptr; node = node->nextNode, ++index) {
        const int i = node->nodeIndex;
        // Nodes whose index lies outside the bone matrices, and an instance that has no matrices,
        // are passed over before the array is touched.
        if (i < 0 || i >= instance.boneCount || instance.worldMatrices == nullptr) continue;
        const _MATRIX& m = instance.worldMatrices[i];
        // The position is the matrix's fourth row (_41 to _43); the three lines below it are the
        // rows of the turning part.
        std::printf("node %d %s at %.3f %.3f %.3f\n  %9.4f %9.4f %9.4f\n  %9.4f %9.4f %9.4f\n  %9.4f %9.4f %9.4f\n", index,
                    NodeLabel(*node).c_str(), m._41, m._42, m._43, m._11, m._12, m._13, m._21, m._22, m._23, m._31,
                    m._32, m._33);
    }
}

}  // namespace posecommand

int PoseCommand(const std::vector<std::string>& args) {
    figurepose::Request request;
    std::string png;
    bool null = false;
    float size = 256.0f;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        // The reference stays on the option's name while i moves on to its value, so the error
        // message names the option.
        const std::string& a = args[i];
        bool ok = true;
        // The order of the tests matters: an option that lacks its value fails its own test and
        // reaches the "--" test, which refuses it instead of taking it for a file name. The size
        // limits also refuse "nan", as both comparisons are false for it.
        if (a == "--frame") ok = posecommand::Number(args, i, request.frame);
        else if (a == "--frame1") ok = posecommand::Number(args, i, request.frame1);
        else if (a == "--time") ok = posecommand::Number(args, i, request.time);
        else if (a == "--size") ok = posecommand::Number(args, i, size) && size >= 16.0f && size <= 2048.0f;
        else if (a == "--layer1" && i + 1 < args.size()) request.layer1 = args[++i];
        else if (a == "--kan" && i + 1 < args.size()) request.kan = args[++i];
        else if (a == "--png" && i + 1 < args.size()) png = args[++i];
        else if (a == "--null") null = true;
        else if (a.rfind("--", 0) == 0) ok = false;
        else positional.push_back(a);
        if (!ok) {
            std::fprintf(stderr, "owanim: bad option %s\n", a.c_str());
            return 2;
        }
    }
    // Exactly one of --png and --null must be given. With both, the two sides are false and equal;
    // with neither, they are true and equal; either way the usage is printed.
    if (positional.size() != 2 || (png.empty() == !null)) {
        std::fputs("usage:\n", stderr);
        std::fputs(kPoseUsage, stderr);
        return 2;
    }
    request.figure = positional[0];
    request.anim = positional[1];
    // Loading the pose enters the figure's data folder, so a relative output path would afterwards
    // point somewhere else.
    if (!png.empty()) png = std::filesystem::absolute(png).string();
    // Missing files are reported before the device is made (the recording device prints as it goes).
    for (const std::string* file : {&request.figure, &request.anim, &request.layer1, &request.kan}) {
        if (!file->empty() && !std::filesystem::exists(*file)) {
            std::fprintf(stderr, "owanim: cannot find %s\n", file->c_str());
            return 1;
        }
    }

    MEM_OWNER("owanim", "PoseCommand");
    auto device = std::make_unique<CRenderDevice>();
    plat::GfxObject* graphics = null ? new plat::NullGfxObject(plat::DefaultNullGfxConfig(), stdout)
                                     : plat::CreateGfxObject();
    if (graphics == nullptr || !device->CreateWith(graphics, nullptr, nullptr, nullptr, 1)) {
        std::fprintf(stderr, "owanim: the graphics device could not be made (no display or OpenGL driver?)\n");
        return 1;
    }
    // The fraction is dropped: --size 300.7 gives a picture of 300 pixels a side.
    const uint32_t side = static_cast<uint32_t>(size);
    // The picture is taken from the top left of the back buffer, which must therefore hold it in
    // both directions. The null device is exempt, as no picture is read from it.
    if (!null && (device->GetWidth() < static_cast<int>(side) || device->GetHeight() < static_cast<int>(side))) {
        std::fprintf(stderr, "owanim: the device's picture is smaller than %u\n", side);
        return 1;
    }
    // From here on failures set this code instead of returning, so the device and the filing
    // system are closed down on each path.
    int code = 0;
    {
        // The block ends the pose's life before device.reset(), because the pose keeps a reference
        // to the device.
        figurepose::FigurePose pose(*device, side);
        std::string error;
        if (!pose.Load(request, error)) {
            std::fprintf(stderr, "owanim: %s\n", error.c_str());
            code = 1;
        } else if (null) {
            posecommand::PrintNodes(*pose.Instance());
            // The node list is pushed out before Draw makes the null device print its calls to the
            // same stream.
            std::fflush(stdout);
            pose.Draw();
        } else {
            pose.Draw();
            std::vector<uint32_t> argb;
            std::vector<uint8_t> rgba;
            if (!pose.ReadPicture(argb)) {
                std::fprintf(stderr, "owanim: the device keeps no picture\n");
                code = 1;
            } else {
                for (const uint32_t p : argb) {
                    // Reorders each ARGB value into R, G, B, A bytes and makes the pixel opaque
                    // whatever its own alpha: 0x00336699 becomes 33 66 99 FF.
                    rgba.insert(rgba.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                             static_cast<uint8_t>(p), 0xFF});
                }
                if (!WritePngFile(png, rgba, side, side)) {
                    std::fprintf(stderr, "owanim: cannot write %s\n", png.c_str());
                    code = 1;
                } else {
                    std::printf("%s: %u x %u\n", png.c_str(), side, side);
                }
            }
        }
    }
    device.reset();
    ShutdownFilingSystem();
    return code;
}
