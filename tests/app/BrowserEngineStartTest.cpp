/*
 * Checks which renderer names count as drawing on the CPU, one table row per name.
 */
#include <gtest/gtest.h>

#include "app/BrowserEngineStart.h"

namespace {

TEST(BrowserEngineStart, TellsCpuRasterizersFromGpus) {
    struct Case {
        const char* renderer;
        bool onCpu;
    };
    // Letter case must not matter, and "LLVM" alone must not decide: the AMD name contains it yet
    // is a GPU. An empty name counts as not CPU.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"LLVMPIPE", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"virgl (Mesa)", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        EXPECT_EQ(BrowserEngineStart::rasterizesOnCpu(c.renderer), c.onCpu);
    }
}

}  // namespace
